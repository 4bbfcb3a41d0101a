#include "support/ServiceFixtures.h"

#include <QTcpServer>

namespace ServiceFixtures {

namespace {
QCoro::Task<std::optional<QString>> answer(std::optional<QString> key, std::shared_ptr<int> reads)
{
    ++*reads;
    co_return key;
}
} // namespace

CountingKeySource fixedKey(std::optional<QString> key)
{
    CountingKeySource counting;
    counting.source = [key, reads = counting.reads] { return answer(key, reads); };
    return counting;
}

OpenAIClient::Settings fastSettings(const FakeModelService &service)
{
    OpenAIClient::Settings settings;
    settings.baseUrl = service.baseUrl();
    settings.requestTimeout = std::chrono::milliseconds(2000);
    settings.keyCheckTimeout = std::chrono::milliseconds(1000);
    settings.transferLimit = std::chrono::milliseconds(10000);
    settings.defaultRetryWait = std::chrono::milliseconds(200);
    return settings;
}

QUrl refusingBaseUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(port));
}

} // namespace ServiceFixtures
