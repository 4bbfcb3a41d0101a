#pragma once

#include "common/CancellationToken.h"
#include "pipeline/KeyValidationResult.h"
#include "pipeline/OpenAIClient.h"

#include <QCoroTask>
#include <QString>

#include <functional>

// Asks the hosted service whether a key the user typed is good. Never fails; cancelling the token
// ends it early (the answer is then of no use).
using KeyCheck = std::function<QCoro::Task<KeyValidationResult>(QString key, CancellationToken token)>;

// OpenAIClient::validateKey against the service `settings` name.
KeyCheck serviceKeyCheck(OpenAIClient::Settings settings);
