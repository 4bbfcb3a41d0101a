/*
 * Accepts loopback TCP connections and buffers each socket's bytes until a whole HTTP request is
 * there. It stores each request and answers it with the current fixed status. waitForRequests runs
 * a local event loop until enough requests have been stored in total.
 */
#include "support/LoopbackHttpEndpoint.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

LoopbackHttpEndpoint::LoopbackHttpEndpoint(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port; url() reads the chosen one back through
    // serverPort().
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // Takes every pending connection on each signal, since one newConnection can stand for
        // several.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Dropping the buffer on disconnect keeps m_buffers from holding a key for a
                // socket that deleteLater frees.
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

LoopbackHttpEndpoint::~LoopbackHttpEndpoint() = default;

QUrl LoopbackHttpEndpoint::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}

void LoopbackHttpEndpoint::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Loops because one read may carry several pipelined requests. It returns while the header or
    // the body is still incomplete, and resumes on the next readyRead with the kept buffer.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A request without Content-Length has an empty body. Example: a header ending at index
        // 100 with Content-Length 20 needs at least 124 buffered bytes.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Removes exactly the consumed request, leaving any following bytes for the next pass of
        // the loop.
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);
        socket->write(QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(m_status)
                      + " Status\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n");
        emit requestReceived();
    }
}

bool LoopbackHttpEndpoint::waitForRequests(int count, int timeoutMs)
{
    // Counts every request since construction, not only those arriving after this call.
    if (m_requests.size() >= count)
        return true;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &LoopbackHttpEndpoint::requestReceived, &loop, [&] {
        if (m_requests.size() >= count)
            loop.quit();
    });
    timeout.start(timeoutMs);
    loop.exec();
    return m_requests.size() >= count;
}
