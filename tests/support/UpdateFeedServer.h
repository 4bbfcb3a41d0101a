#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>

// A loopback HTTP/1.1 server for update-feed tests: serves canned answers by path, answers
// every other path with 404, and records each request. Closes the connection after each answer.
class UpdateFeedServer : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers; // extra headers, e.g. Location
    };
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    explicit UpdateFeedServer(QObject *parent = nullptr);
    bool isListening() const { return m_server.isListening(); }
    // http://127.0.0.1:<port><path>
    QUrl url(const QString &path) const;

    void serve(const QByteArray &path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    // A feed document with this version and page URL.
    void serveFeed(const QByteArray &path, const QString &version, const QString &pageUrl);
    // Stops listening: later connections are refused.
    void close() { m_server.close(); }

    const QList<Request> &requests() const { return m_requests; }

private:
    void onConnection();

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QList<Request> m_requests;
};
