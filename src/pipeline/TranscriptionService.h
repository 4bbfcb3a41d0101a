#pragma once

#include "common/CancellationToken.h"
#include "common/Result.h"
#include "pipeline/Transcript.h"
#include "pipeline/TranscriptionError.h"

#include <QCoroTask>
#include <QString>

// Turns the narration of a recording into timed text.
class TranscriptionService
{
public:
    virtual ~TranscriptionService() = default;

    // Cancelling the token ends a running send; that arrives as `network` carrying a cancelled
    // url error. Main thread.
    virtual QCoro::Task<Result<Transcript, TranscriptionError>> transcribe(QString audioPath,
                                                                           CancellationToken token) = 0;
};
