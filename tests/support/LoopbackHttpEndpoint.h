#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A plain HTTP/1.1 endpoint on 127.0.0.1 inside the test process: it records every request
// and answers each with a fixed status and an empty body.
class LoopbackHttpEndpoint : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit LoopbackHttpEndpoint(QObject *parent = nullptr);
    ~LoopbackHttpEndpoint() override;

    // http://127.0.0.1:<port><path>
    QUrl url(const QString &path = QStringLiteral("/report")) const;
    void setStatus(int status) { m_status = status; }

    const QList<Request> &requests() const { return m_requests; }
    // Runs the event loop until `count` requests arrived in all, or the timeout passed.
    bool waitForRequests(int count, int timeoutMs = 10'000);

signals:
    void requestReceived();

private:
    void readFrom(QTcpSocket *socket);

    QTcpServer *m_server;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    int m_status = 200;
};
