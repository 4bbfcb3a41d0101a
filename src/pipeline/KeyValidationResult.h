#pragma once

// What the service said about a key the user typed.
enum class KeyValidationResult {
    valid,   // accepted (status 200 to 299)
    invalid, // empty after trimming, unusable in a header, or answered 401 / 403
    unknown, // anything else: another status, a transport failure, a timeout, a cancellation
};
