#pragma once

#include "common/Error.h"
#include "pipeline/ProcessingError.h"
#include "pipeline/PromptGenerationError.h"
#include "pipeline/SessionError.h"
#include "pipeline/TranscriptionError.h"

#include <variant>

// Any error a recording run can end with; the application state classifies it into one reason.
using RunError = std::variant<Error, SessionError, ProcessingError, TranscriptionError, PromptGenerationError>;
