#include "app/KeyCheck.h"

#include <memory>

KeyCheck serviceKeyCheck(OpenAIClient::Settings settings)
{
    // The check sends the typed key, never the stored one: the client needs no key source.
    const auto client = std::make_shared<const OpenAIClient>(
        [] {
            return []() -> QCoro::Task<Result<std::optional<QString>, Error>> { co_return std::optional<QString>(); }();
        }, std::move(settings));
    return [client](QString key, CancellationToken token) { return client->validateKey(std::move(key), std::move(token)); };
}
