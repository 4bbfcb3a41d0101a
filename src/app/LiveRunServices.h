#pragma once

#include "app/KeychainStore.h"
#include "app/RunServices.h"
#include "pipeline/ApiKeySource.h"
#include "pipeline/OpenAIClient.h"
#include "platform/MovieMedia.h"

#include <memory>

// The API key as `store` holds it, read anew for every request. A keyring that cannot be read
// (locked, refused, no answer, none running) is an error of its own, logged with the keyring's
// reason (never the key); the run then fails with that reason (classifyFailure). The store must
// outlive every read.
ApiKeySource keychainApiKeySource(const KeychainStore &store);

// The run stages over the recording processor (on `media`) and the hosted service: one client
// (one key source, one base URL) shared by transcription and prompt generation. Prompt generation
// builds the timeline from the recording's frames and the transcript's segments and sends the
// fixed system prompt. Tests aim `settings` at a loopback service and pass their own key source.
RunServices makeLiveRunServices(OpenAIClient::Settings settings, ApiKeySource keySource,
                                std::shared_ptr<MovieMedia> media);
