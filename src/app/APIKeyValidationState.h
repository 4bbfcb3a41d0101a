#pragma once

// The state of the setup window's key check.
//   untouched:  no verdict to show (no check yet, the key was edited, or a check ended without one)
//   validating: a check is running
//   valid:      the service accepted the key, or a key was already stored
//   invalid:    the service rejected the key
enum class APIKeyValidationState { untouched, validating, valid, invalid };
