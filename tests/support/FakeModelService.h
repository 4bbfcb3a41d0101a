#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QTcpServer;
class QTcpSocket;

// A loopback stand-in for the hosted model service: a real HTTP/1.1 server on 127.0.0.1 inside the
// test process (keep-alive, Content-Length or chunked request bodies), scripted per test and
// recording every request as it arrived on the wire.
//
//   FakeModelService service;                        // listens on a free port
//   OpenAIClient::Settings settings;  settings.baseUrl = service.baseUrl();   // http://127.0.0.1:N/v1
//   service.enqueue("audio/transcriptions", FakeModelService::Reply::json(429, "{}").withHeader("Retry-After", "0"));
//   service.enqueue("audio/transcriptions", FakeModelService::Reply::json(200, R"({"text":"hi"})"));
//   ... run the code under test ...
//   const auto sent = service.requests("audio/transcriptions");   // method, path, headers, body bytes
//
// Replies are queued per path and used once each, in order; a request whose queue is empty gets the
// fallback (a 404 JSON error unless set). Everything runs on the thread that made the service (the
// test's main thread), so the test must run the event loop (QCoro::waitFor, QTest::qWaitFor).
class FakeModelService : public QObject
{
    Q_OBJECT
public:
    struct Reply
    {
        enum class Kind {
            answer,    // status line, headers, body
            hangUp,    // close the connection without answering (Qt may resend on a fresh one)
            silence,   // never answer; keep the connection open
            truncated, // headers promise the whole body; part of it is sent, then the connection closes
            drip,      // headers, then the body one byte per dripInterval
            garbage,   // the body's bytes as they stand (no status line of ours), then the connection closes
        };

        Kind kind = Kind::answer;
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        std::chrono::milliseconds delay{0};        // before anything is sent
        qsizetype truncatedAfter = 0;              // truncated: body bytes sent before the close
        std::chrono::milliseconds dripInterval{0}; // drip: pause between body bytes

        // "Content-Type: application/json".
        static Reply json(int status, QByteArray body);
        // Any body with the given content type.
        static Reply raw(int status, QByteArray body, QByteArray contentType = "text/plain");
        static Reply hangUp();
        static Reply silence();
        static Reply truncated(int status, QByteArray body, qsizetype sentBytes);
        static Reply drip(int status, QByteArray body, std::chrono::milliseconds interval);
        static Reply garbage(QByteArray bytes);

        Reply &withHeader(QByteArray name, QByteArray value);
        Reply &after(std::chrono::milliseconds wait);
    };

    struct Request
    {
        QByteArray method;
        QByteArray target; // as on the request line: path and query
        QByteArray path;   // without the query
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;   // after removing any chunked framing
        qint64 receivedAtMs = 0; // since the service started, when the whole request had arrived

        // First value of a header, looked up ignoring letter case.
        std::optional<QByteArray> header(QByteArrayView name) const;
        // Every value of a header, in order.
        QList<QByteArray> headerValues(QByteArrayView name) const;
    };

    explicit FakeModelService(QObject *parent = nullptr);
    ~FakeModelService() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>/v1", what the client takes as its base URL.
    QUrl baseUrl() const;
    // "http://127.0.0.1:<port>" + path (path starts with "/").
    QUrl url(const QString &path) const;

    // Queues a reply for an endpoint under /v1 ("models") or for an absolute path ("/elsewhere").
    void enqueue(const QString &endpoint, Reply reply);
    // The reply for any request whose queue is empty.
    void setFallback(Reply reply);

    QList<Request> requests() const { return m_requests; }
    // The requests of one endpoint (same spelling as enqueue).
    QList<Request> requests(const QString &endpoint) const;
    // Runs the event loop until `count` requests have arrived in all; false on timeout.
    bool waitForRequests(qsizetype count, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Closes every open connection at once.
    void disconnectAll();

signals:
    void requestReceived(const FakeModelService::Request &request);

private:
    static QByteArray pathFor(const QString &endpoint);
    void onReadable(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Reply &reply);
    void sendAnswer(QTcpSocket *socket, const Reply &reply);

    QTcpServer *m_server;
    QElapsedTimer m_clock;
    QHash<QByteArray, QQueue<Reply>> m_queues;
    Reply m_fallback;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
