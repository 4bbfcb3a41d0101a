/*
 * Serves fixed HTTP answers on a loopback port. Each connection is read until its header block
 * ends, the request is recorded in m_requests, and the answer registered for its path, or a 404,
 * is written before the connection closes. serveFeed registers a compact JSON feed through
 * serve().
 */
#include "support/UpdateFeedServer.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

UpdateFeedServer::UpdateFeedServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &UpdateFeedServer::onConnection);
    // Port 0 lets the system pick a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl UpdateFeedServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void UpdateFeedServer::serveFeed(const QByteArray &path, const QString &version, const QString &pageUrl)
{
    const QJsonObject feed{{QStringLiteral("version"), version}, {QStringLiteral("url"), pageUrl}};
    serve(path, {200, QJsonDocument(feed).toJson(QJsonDocument::Compact), {{"Content-Type", "application/json"}}});
}

void UpdateFeedServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Held by the lambda, the buffer gathers a request that arrives over several reads.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Lines split on LF keep their CR, which trimmed() removes. Any body after the headers
            // is dropped with the buffer.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            Request request{requestLine.value(0), requestLine.value(1), {}};
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            m_requests.append(request);
            buffer->clear();

            // A path with no registered answer gets a 404 with a "not found" body.
            const Answer answer = m_answers.value(request.path, Answer{404, "not found", {}});
            QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
            for (const auto &[name, value] : answer.headers)
                response += name + ": " + value + "\r\n";
            response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
            response += answer.body;
            socket->write(response);
            // disconnectFromHost waits for the written bytes to go out; the disconnected signal
            // then deletes the socket.
            socket->disconnectFromHost();
        });
    }
}
