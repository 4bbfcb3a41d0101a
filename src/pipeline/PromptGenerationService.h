#pragma once

#include "common/CancellationToken.h"
#include "common/Result.h"
#include "pipeline/PromptGenerationError.h"
#include "pipeline/PromptGenerationResult.h"
#include "pipeline/TimelineItem.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// Turns the timeline of frames and speech into the prompt the user pastes.
class PromptGenerationService
{
public:
    virtual ~PromptGenerationService() = default;

    // Cancelling the token ends a running send; that arrives as `network` carrying a cancelled
    // url error. Main thread.
    virtual QCoro::Task<Result<PromptGenerationResult, PromptGenerationError>>
    generatePrompt(QList<TimelineItem> timeline, QString systemPrompt, CancellationToken token) = 0;
};
