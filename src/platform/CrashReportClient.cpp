/*
 * Runs one process-wide crash reporter. start() builds it from options set by the caller, may arm
 * a fatal-signal handler, and uploads records left by earlier runs. Every event starts from a
 * shared base (new id, UTC time, release, environment, breadcrumbs, OS context), passes the
 * optional beforeSend hook, and is POSTed as compact JSON. While the handler is armed, each new
 * breadcrumb rebuilds a complete fatal record and hands it to CrashSignalHandler, so a crash only
 * writes bytes prepared in advance. At the next launch, the saved *.crash files are parsed, given
 * their signal details and sent.
 */
#include "platform/CrashReportClient.h"

#include "common/PrivateFolder.h"
#include "platform/CrashSignalHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSysInfo>
#include <QTimeZone>

#include <sys/stat.h>

namespace {
// The client has no parent; only shutDownForTesting deletes it.
CrashReportClient *processClient = nullptr;
// A record over 4 MiB (4,194,304 bytes) is deleted without being read.
constexpr qint64 maxRecordBytes = 4 * 1024 * 1024;
// A transfer that stalls for 30 seconds ends with no HTTP status, so its record is kept for the
// next launch.
constexpr int transferTimeoutMs = 30'000;

QVariantMap osContext()
{
    return {{QStringLiteral("os"),
             QVariantMap{{QStringLiteral("name"), QStringLiteral("Linux")},
                         {QStringLiteral("kernel_version"), QSysInfo::kernelVersion()}}}};
}
} // namespace

bool CrashReportClient::start(const std::function<void(CrashReportOptions &)> &configure)
{
    // Once a client exists, configure is not called again and the new options are dropped.
    if (processClient)
        return true;
    CrashReportOptions options;
    configure(options);
    // A rejected endpoint creates nothing, so a later call may try again with other options.
    if (!isAcceptableEndpoint(options.endpoint))
        return false;
    processClient = new CrashReportClient(std::move(options));
    if (processClient->m_options.enableCrashHandler)
        processClient->installCrashHandler();
    processClient->sendPendingCrashReports();
    return true;
}

CrashReportClient *CrashReportClient::current() { return processClient; }

void CrashReportClient::shutDownForTesting()
{
    delete processClient;
    processClient = nullptr;
}

bool CrashReportClient::isAcceptableEndpoint(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Reports carry no secrets, but they still never cross a network in the clear.
    return url.scheme() == QLatin1String("http")
        && (url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback());
}

CrashReportClient::CrashReportClient(CrashReportOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this))
{
    // Redirects are followed only within the same scheme, host and port, so a redirect cannot
    // carry a report elsewhere.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    m_network->setTransferTimeout(transferTimeoutMs);
}

CrashReportClient::~CrashReportClient()
{
    // A crash after this must not write a record of a client that is gone.
    if (m_crashHandlerArmed)
        CrashSignalHandler::setPreparedRecord(QString(), QString(), QByteArray());
}

CrashEvent CrashReportClient::baseEvent() const
{
    CrashEvent event;
    event.eventID = CrashEvent::newID();
    event.timestamp = QDateTime::currentDateTimeUtc();
    event.release = m_options.release;
    event.environment = m_options.environment;
    // The event receives a copy of the breadcrumbs as they stand now; later additions do not reach
    // it.
    event.breadcrumbs = m_breadcrumbs;
    event.contexts = osContext();
    return event;
}

QString CrashReportClient::captureException(const CrashException &exception,
                                            const std::function<void(CrashScope &)> &configureScope)
{
    CrashEvent event = baseEvent();
    event.exceptions = {exception};
    CrashScope scope;
    if (configureScope)
        configureScope(scope);
    event.tags = scope.tags;
    // The identifier is copied before the event is moved into send.
    const QString id = event.eventID;
    send(std::move(event));
    return id;
}

void CrashReportClient::addBreadcrumb(CrashBreadcrumb breadcrumb)
{
    // A breadcrumb without a valid time is stamped with the current UTC time before the hook sees
    // it.
    if (!breadcrumb.timestamp.isValid())
        breadcrumb.timestamp = QDateTime::currentDateTimeUtc();
    if (m_options.beforeBreadcrumb) {
        std::optional<CrashBreadcrumb> kept = m_options.beforeBreadcrumb(std::move(breadcrumb));
        if (!kept)
            return;
        breadcrumb = std::move(*kept);
    }
    m_breadcrumbs.append(std::move(breadcrumb));
    // The oldest entries are dropped first. With maxBreadcrumbs at 100, the 101st append removes
    // the first one.
    while (m_breadcrumbs.size() > m_options.maxBreadcrumbs)
        m_breadcrumbs.removeFirst();
    // The prepared crash record is rebuilt in full on every breadcrumb, so a crash carries the
    // latest trail.
    if (m_crashHandlerArmed)
        prepareCrashRecord();
}

void CrashReportClient::send(CrashEvent event, const QString &recordFile)
{
    if (m_options.beforeSend) {
        std::optional<CrashEvent> kept = m_options.beforeSend(std::move(event));
        if (!kept) {
            // A record file dropped by the hook is deleted, so it is not offered again at the next
            // launch. No eventDelivered signal is emitted in this case.
            if (!recordFile.isEmpty())
                QFile::remove(recordFile);
            return;
        }
        event = std::move(*kept);
    }
    QNetworkRequest request(m_options.endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = m_network->post(request, QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact));
    const QString id = event.eventID;
    // Using this as the context object ends the connection if the client is destroyed first. The
    // reply is freed with deleteLater inside the handler.
    connect(reply, &QNetworkReply::finished, this, [this, reply, id, recordFile] {
        // Any HTTP answer means the endpoint has seen the record; without one, keep it for later.
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        // A 500 answer still deletes the record, while a timeout or connection failure leaves it
        // in place.
        if (answered && !recordFile.isEmpty())
            QFile::remove(recordFile);
        reply->deleteLater();
        emit eventDelivered(id, answered);
    });
}

void CrashReportClient::installCrashHandler()
{
    // Crash records are private: the folder (and any of Lumko's folders made on the way) 0700.
    if (m_options.databasePath.isEmpty() || !PrivateFolder::ensure(m_options.databasePath))
        return;
    // If the folder cannot be made private or the handler cannot be installed, the client stays
    // disarmed and addBreadcrumb prepares nothing.
    if (!CrashSignalHandler::install())
        return;
    // The flag is set so that later breadcrumbs refresh the prepared record.
    m_crashHandlerArmed = true;
    prepareCrashRecord();
}

void CrashReportClient::prepareCrashRecord()
{
    // Everything the handler writes is built here, outside it: the handler itself only copies bytes.
    CrashEvent event = baseEvent();
    event.level = QStringLiteral("fatal");
    // The list of loaded modules goes into the record, so the crash addresses saved with it can be
    // matched to the modules loaded at that time.
    event.debugImages = CrashSignalHandler::loadedModules();
    CrashSignalHandler::setPreparedRecord(m_options.databasePath, event.eventID,
                                          QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact));
}

void CrashReportClient::sendPendingCrashReports()
{
    if (m_options.databasePath.isEmpty())
        return;
    const QDir dir(m_options.databasePath);
    // Only regular files ending in .crash are read; symbolic links are filtered out.
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.crash")}, QDir::Files | QDir::NoSymLinks)) {
        const QString path = info.absoluteFilePath();
        QFile file(path);
        // Oversized or unreadable records are deleted rather than retried.
        if (info.size() > maxRecordBytes || !file.open(QIODevice::ReadOnly)) {
            QFile::remove(path);
            continue;
        }
        const std::optional<CrashSignalHandler::Record> record = CrashSignalHandler::parseRecord(file.readAll());
        file.close();
        QJsonParseError error;
        const QJsonDocument doc = record ? QJsonDocument::fromJson(record->json, &error) : QJsonDocument();
        // A record that does not parse, or whose JSON is not an object, is deleted.
        if (!record || !doc.isObject()) {
            QFile::remove(path);
            continue;
        }
        CrashEvent event = CrashEvent::fromJson(doc.object());
        // A missing or malformed id is replaced. newID always yields 32 characters, so an id of
        // any other length cannot be one it made.
        if (event.eventID.size() != 32)
            event.eventID = CrashEvent::newID();
        // A positive time from the record (seconds since the epoch) replaces the timestamp in the
        // JSON; otherwise that timestamp is kept.
        if (record->time > 0)
            event.timestamp = QDateTime::fromSecsSinceEpoch(record->time, Qt::UTC);
        event.level = QStringLiteral("fatal");
        // Any exceptions in the JSON are replaced by one built from the signal number, marked as
        // not handled.
        event.exceptions = {CrashException{CrashSignalHandler::signalName(record->signal),
                                           CrashSignalHandler::signalDescription(record->signal),
                                           QStringLiteral("signalhandler"), false}};
        event.stackFrames = record->frames;
        // Passing the path lets send delete the file once the endpoint answers or the hook drops
        // the event.
        send(std::move(event), path);
    }
    // Leftovers of a handler that died while writing.
    for (const QString &partial : dir.entryList({QStringLiteral("*.partial")}, QDir::Files | QDir::NoSymLinks))
        QFile::remove(dir.filePath(partial));
}
