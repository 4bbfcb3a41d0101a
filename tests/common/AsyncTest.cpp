/*
 * Exercises Async's awaiters against real Qt objects: a network reply awaited to completion,
 * cancellation or transfer timeout, a cancellable sleep, and work run on another thread. A local
 * TinyServer either answers every request or stays silent, so a silent reply can only end by
 * cancel or timeout. QCoro::waitFor drives each coroutine to its end by running the event loop,
 * which also lets the single-shot timers that cancel tokens fire meanwhile. Async::Outcome tells
 * whether a wait ended normally or through the token, while the reply's own error carries network
 * failures such as a timeout.
 */
#include "common/Async.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {
// Answers each request with a fixed response, or never when silent.
class TinyServer : public QTcpServer
{
public:
    explicit TinyServer(bool silent) : m_silent(silent)
    {
        // Binds to a free port on the loopback interface; url() reads back whichever port was
        // chosen.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // The request is drained but never parsed; a silent server writes nothing, so
                    // the client's reply stays open until something aborts it.
                    s->readAll();
                    if (!m_silent)
                        s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(serverPort())); }

private:
    bool m_silent;
};

struct ReplyResult
{
    Async::Outcome outcome;
    QNetworkReply::NetworkError error;
    QByteArray body;
};

QCoro::Task<ReplyResult> fetch(QNetworkAccessManager &nam, QNetworkRequest request, CancellationToken token)
{
    QNetworkReply *reply = nam.get(request);
    const auto outcome = co_await Async::finished(reply, token);
    // Error and body are read while the reply still exists and the result holds its own copies, so
    // deleting the reply on the next line leaves the result valid.
    ReplyResult result{outcome, reply->error(), reply->readAll()};
    delete reply; // allowed: we were resumed outside the reply's own signal
    co_return result;
}
} // namespace

TEST(AsyncTest, ReplyCompletesAndMayBeDeletedByTheContinuation)
{
    TinyServer server(false);
    QNetworkAccessManager nam;
    const auto r = QCoro::waitFor(fetch(nam, QNetworkRequest(server.url()), CancellationToken()));
    EXPECT_EQ(r.outcome, Async::Outcome::completed);
    EXPECT_EQ(r.error, QNetworkReply::NoError);
    EXPECT_EQ(r.body, "ok");
}

TEST(AsyncTest, CancelAbortsTheReplyAndIsToldApartFromATimeout)
{
    TinyServer server(true);
    QNetworkAccessManager nam;

    CancellationToken token;
    QTimer::singleShot(50ms, [token] { token.cancel(); });
    // The silent server never answers, so the token cancelled after 50 ms is the only way this
    // wait can end.
    const auto cancelled = QCoro::waitFor(fetch(nam, QNetworkRequest(server.url()), token));
    EXPECT_EQ(cancelled.outcome, Async::Outcome::cancelled);

    QNetworkRequest timed(server.url());
    timed.setTransferTimeout(100);
    // A 100 ms transfer timeout makes Qt abort the reply itself: the outcome is completed and the
    // abort shows only as OperationCanceledError, unlike the cancelled outcome above.
    const auto timedOut = QCoro::waitFor(fetch(nam, timed, CancellationToken()));
    EXPECT_EQ(timedOut.outcome, Async::Outcome::completed);
    EXPECT_EQ(timedOut.error, QNetworkReply::OperationCanceledError);
}

TEST(AsyncTest, SleepElapsesOrStopsOnCancel)
{
    auto sleeper = [](std::chrono::milliseconds d, CancellationToken t) -> QCoro::Task<bool> {
        const bool elapsed = co_await Async::sleep(d, t);
        co_return elapsed;
    };
    EXPECT_TRUE(QCoro::waitFor(sleeper(10ms, CancellationToken())));

    CancellationToken token;
    QTimer::singleShot(20ms, [token] { token.cancel(); });
    QElapsedTimer clock;
    clock.start();
    // Cancelled after 20 ms, the 60 s sleep returns false; the 30 s bound leaves room for a slow
    // machine yet shows the full duration was not waited out.
    EXPECT_FALSE(QCoro::waitFor(sleeper(60s, token)));
    EXPECT_LT(clock.elapsed(), 30000) << "a cancelled sleep must not wait out its duration";

    CancellationToken already;
    already.cancel();
    // A token cancelled before the sleep even starts still yields false.
    EXPECT_FALSE(QCoro::waitFor(sleeper(60s, already)));
}

TEST(AsyncTest, WorkerRunsOffTheMainThreadAndItsResultIsDroppedOnCancel)
{
    const auto mainThread = std::this_thread::get_id();
    auto run = [](CancellationToken t, std::function<int()> work) -> QCoro::Task<std::optional<int>> {
        std::optional<int> result = co_await Async::inWorker(t, std::move(work));
        co_return result;
    };
    std::thread::id workerThread;
    const auto value = QCoro::waitFor(run(CancellationToken(), [&] {
        workerThread = std::this_thread::get_id();
        return 42;
    }));
    EXPECT_EQ(value, 42);
    EXPECT_NE(workerThread, mainThread);

    CancellationToken token;
    std::atomic<bool> release{false};
    QTimer::singleShot(20ms, [token] { token.cancel(); });
    // The work polls the token, so it stops soon after the 20 ms cancel; its 7 is dropped and the
    // await yields nullopt instead.
    const auto dropped = QCoro::waitFor(run(token, [&release, token] {
        while (!token.isCancelled() && !release.load())
            std::this_thread::sleep_for(1ms);
        return 7;
    }));
    EXPECT_EQ(dropped, std::nullopt);
    release = true;
    // Waiting on the global pool keeps the test from returning while a worker may still read
    // release or the token.
    QThreadPool::globalInstance()->waitForDone();
}
