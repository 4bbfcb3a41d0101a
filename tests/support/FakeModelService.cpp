/*
 * Serves scripted HTTP replies over a TCP server on the loopback address. Each connection has a
 * byte buffer, and onReadable() cuts every complete request out of it. Each request is recorded
 * with its arrival time, announced through requestReceived and answered with the next reply queued
 * for its path, or with the fallback. sendAnswer() writes according to kind: a full response,
 * nothing, a hang-up, raw bytes, a cut-off body or one byte per timer tick. A socket missing from
 * m_buffers counts as finished: parsing stops and delayed replies are dropped.
 */
#include "support/FakeModelService.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {
// Any other code gets the generic word "Status" as its phrase.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The first match wins; names compare without case, as HTTP header names do.
std::optional<QByteArray> findHeader(const QList<QPair<QByteArray, QByteArray>> &headers, QByteArrayView name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Decodes a chunked body that starts at `from`; none while it is incomplete. `consumed` is where
// the request ends.
std::optional<QByteArray> dechunk(const QByteArray &buffer, qsizetype from, qsizetype &consumed)
{
    QByteArray body;
    qsizetype pos = from;
    for (;;) {
        const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return std::nullopt;
        QByteArray sizeText = buffer.mid(pos, lineEnd - pos);
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        // Sizes are hexadecimal, so "1a" means 26 bytes; chunk extensions after ';' are cut first.
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        pos = lineEnd + 2;
        if (size == 0) {
            // Searching from pos - 2 lets the CRLF ending the "0" line count, so "0\r\n\r\n" ends
            // the request at once; any trailers are skipped unread.
            const qsizetype end = buffer.indexOf("\r\n\r\n", pos - 2);
            if (end < 0)
                return std::nullopt;
            consumed = end + 4;
            return body;
        }
        // A chunk needs its data and closing CRLF buffered: size 5 at pos 10 needs 17 bytes.
        if (buffer.size() < pos + size + 2)
            return std::nullopt;
        body.append(buffer.mid(pos, size));
        pos += size + 2;
    }
}
} // namespace

FakeModelService::Reply FakeModelService::Reply::json(int status, QByteArray body)
{
    return raw(status, std::move(body), "application/json");
}

FakeModelService::Reply FakeModelService::Reply::raw(int status, QByteArray body, QByteArray contentType)
{
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers.append({"Content-Type", std::move(contentType)});
    return reply;
}

FakeModelService::Reply FakeModelService::Reply::hangUp()
{
    Reply reply;
    reply.kind = Kind::hangUp;
    return reply;
}

FakeModelService::Reply FakeModelService::Reply::silence()
{
    Reply reply;
    reply.kind = Kind::silence;
    return reply;
}

// The head, with a Content-Length for the whole body, still goes out; only the first sentBytes of
// the body follow before the close.
FakeModelService::Reply FakeModelService::Reply::truncated(int status, QByteArray body, qsizetype sentBytes)
{
    Reply reply = json(status, std::move(body));
    reply.kind = Kind::truncated;
    reply.truncatedAfter = sentBytes;
    return reply;
}

FakeModelService::Reply FakeModelService::Reply::drip(int status, QByteArray body, std::chrono::milliseconds interval)
{
    Reply reply = json(status, std::move(body));
    reply.kind = Kind::drip;
    reply.dripInterval = interval;
    return reply;
}

// Sent as is, with no status line or headers, and then the connection closes.
FakeModelService::Reply FakeModelService::Reply::garbage(QByteArray bytes)
{
    Reply reply;
    reply.kind = Kind::garbage;
    reply.body = std::move(bytes);
    return reply;
}

FakeModelService::Reply &FakeModelService::Reply::withHeader(QByteArray name, QByteArray value)
{
    headers.append({std::move(name), std::move(value)});
    return *this;
}

FakeModelService::Reply &FakeModelService::Reply::after(std::chrono::milliseconds wait)
{
    delay = wait;
    return *this;
}

std::optional<QByteArray> FakeModelService::Request::header(QByteArrayView name) const
{
    return findHeader(headers, name);
}

QList<QByteArray> FakeModelService::Request::headerValues(QByteArrayView name) const
{
    QList<QByteArray> values;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    return values;
}

// Listens on a port the system picks; an unscripted request gets this 404 JSON error unless
// setFallback() replaces it.
FakeModelService::FakeModelService(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)),
      m_fallback(Reply::json(404, R"({"error":{"message":"no reply scripted"}})"))
{
    m_clock.start();
    if (!m_server->listen(QHostAddress::LocalHost))
        qFatal("FakeModelService: cannot listen on 127.0.0.1");
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            m_buffers.insert(socket, {});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
            // Forgetting the buffer first makes delayed replies for this socket find nothing to
            // answer.
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeModelService::~FakeModelService() { disconnectAll(); }

quint16 FakeModelService::port() const { return m_server->serverPort(); }

QUrl FakeModelService::baseUrl() const { return url(QStringLiteral("/v1")); }

QUrl FakeModelService::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

QByteArray FakeModelService::pathFor(const QString &endpoint)
{
    // A bare endpoint lands under /v1/, so "chat/completions" becomes "/v1/chat/completions"; a
    // leading slash marks a full path.
    return endpoint.startsWith(QLatin1Char('/')) ? endpoint.toUtf8() : QByteArrayLiteral("/v1/") + endpoint.toUtf8();
}

void FakeModelService::enqueue(const QString &endpoint, Reply reply)
{
    // Replies for one path go out in the order queued, one per request.
    m_queues[pathFor(endpoint)].enqueue(std::move(reply));
}

void FakeModelService::setFallback(Reply reply) { m_fallback = std::move(reply); }

QList<FakeModelService::Request> FakeModelService::requests(const QString &endpoint) const
{
    const QByteArray path = pathFor(endpoint);
    QList<Request> matching;
    for (const Request &request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

bool FakeModelService::waitForRequests(qsizetype count, std::chrono::milliseconds timeout)
{
    // Spins the event loop until that many requests have arrived in total, over all paths, or the
    // timeout passes.
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, int(timeout.count()));
}

void FakeModelService::disconnectAll()
{
    const auto sockets = m_buffers.keys();
    // The map is emptied before aborting, and disconnect(this) detaches this object's handlers, so
    // neither the disconnected handler nor a pending delayed reply acts on these sockets.
    m_buffers.clear();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void FakeModelService::onReadable(QTcpSocket *socket)
{
    // A socket already hung up on, or dropped by disconnectAll(), is ignored.
    if (!m_buffers.contains(socket))
        return;
    QByteArray &buffer = m_buffers[socket];
    buffer.append(socket->readAll());

    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // The request line is trimmed; header lines lose a trailing '\r' one by one below.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        // The query string is dropped, so "/v1/models?limit=2" is filed under "/v1/models".
        request.path = request.target.left(request.target.indexOf('?') >= 0 ? request.target.indexOf('?')
                                                                              : request.target.size());
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
            const qsizetype colon = line.indexOf(':');
            // Lines with no colon, or with one at the start, are skipped.
            if (colon > 0)
                request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }

        const qsizetype bodyStart = headEnd + 4;
        qsizetype consumed = bodyStart;
        const auto encoding = request.header("Transfer-Encoding");
        if (encoding && encoding->toLower().contains("chunked")) {
            const std::optional<QByteArray> body = dechunk(buffer, bodyStart, consumed);
            if (!body)
                return;
            request.body = *body;
        } else {
            // No Content-Length means an empty body; until the whole body has come the buffer is
            // left intact, and the next readyRead parses again from the head.
            const qsizetype length = request.header("Content-Length").value_or("0").toLongLong();
            if (buffer.size() < bodyStart + length)
                return;
            request.body = buffer.mid(bodyStart, length);
            consumed = bodyStart + length;
        }
        // Only this request is removed, so a pipelined one behind it in the buffer is parsed on
        // the next pass.
        buffer.remove(0, consumed);
        request.receivedAtMs = m_clock.elapsed();

        QQueue<Reply> &queue = m_queues[request.path];
        const Reply reply = queue.isEmpty() ? m_fallback : queue.dequeue();
        m_requests.append(request);
        emit requestReceived(request);
        respond(socket, reply);
        // A hang-up, garbage or truncated reply removes the socket, which ends parsing even with
        // more requests buffered.
        if (!m_buffers.contains(socket))
            return;
    }
}

void FakeModelService::respond(QTcpSocket *socket, const Reply &reply)
{
    if (reply.delay.count() > 0) {
        // By the time the timer fires the socket may be deleted or finished; QPointer and the
        // m_buffers check skip it then.
        QTimer::singleShot(reply.delay, this, [this, target = QPointer<QTcpSocket>(socket), reply] {
            if (target && m_buffers.contains(target))
                sendAnswer(target, reply);
        });
        return;
    }
    sendAnswer(socket, reply);
}

void FakeModelService::sendAnswer(QTcpSocket *socket, const Reply &reply)
{
    switch (reply.kind) {
    case Reply::Kind::silence:
        return;
    case Reply::Kind::hangUp:
        m_buffers.remove(socket);
        socket->disconnectFromHost();
        return;
    case Reply::Kind::garbage:
        socket->write(reply.body);
        socket->flush();
        m_buffers.remove(socket);
        socket->disconnectFromHost();
        return;
    default:
        break;
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // A Content-Length the test set is kept as is, even when it disagrees with the body.
    if (!findHeader(reply.headers, "Content-Length"))
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "\r\n";

    if (reply.kind == Reply::Kind::answer) {
        socket->write(head + reply.body);
        return;
    }
    if (reply.kind == Reply::Kind::truncated) {
        socket->write(head + reply.body.left(reply.truncatedAfter));
        socket->flush();
        m_buffers.remove(socket);
        socket->disconnectFromHost();
        return;
    }
    // drip
    socket->write(head);
    // The timer is a child of the socket and dies with it. Each tick sends one byte, so a 10-byte
    // body at 20 ms takes about 200 ms, and the eleventh tick stops and frees the timer.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = reply.body] {
        if (*sent >= body.size()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(reply.dripInterval);
}
