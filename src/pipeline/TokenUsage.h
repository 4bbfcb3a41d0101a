#pragma once

#include <QString>

#include <cstdint>

// Token counts and model of one prompt generation.
struct TokenUsage
{
    std::int64_t inputTokens = 0;  // the answer's prompt tokens, 0 without usage
    std::int64_t outputTokens = 0; // the answer's completion tokens, 0 without usage
    QString model;                 // the model the answer names, "gpt-4o" when it names none

    bool operator==(const TokenUsage &) const = default;
};
