#pragma once

#include "pipeline/TokenUsage.h"

#include <QString>

// The generated prompt, exactly as the model answered it (not trimmed), and what it cost.
struct PromptGenerationResult
{
    QString prompt;
    TokenUsage usage;

    bool operator==(const PromptGenerationResult &) const = default;
};
