#pragma once

#include "platform/CrashReportEvent.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

struct CrashReportOptions
{
    // Where events are POSTed as JSON. HTTPS, or plain HTTP to this machine only.
    QUrl endpoint;
    QString release;
    QString environment;
    bool sendDefaultPii = false;
    double tracesSampleRate = 0;
    bool enableAppHangTracking = false;
    bool enableCrashHandler = false;
    bool enableAutoSessionTracking = false;
    bool debug = false;
    // Every event passes here before it is sent; none drops it.
    std::function<std::optional<CrashEvent>(CrashEvent)> beforeSend;
    // Every breadcrumb passes here before it is recorded; none drops it.
    std::function<std::optional<CrashBreadcrumb>(CrashBreadcrumb)> beforeBreadcrumb;
    // Private folder for crash records waiting for the next launch.
    QString databasePath;
    int maxBreadcrumbs = 100;
};

// Tags set for one captured event.
struct CrashScope
{
    QMap<QString, QString> tags;
    void setTag(const QString &key, const QString &value) { tags.insert(key, value); }
};

// Our small crash-report client: records breadcrumbs, sends captured errors as JSON over HTTP(S),
// and with the crash handler on, saves a record when the process dies of a fatal signal and sends
// it at the next start. Main thread only, except the signal handler.
class CrashReportClient : public QObject
{
    Q_OBJECT
public:
    // Starts the process-wide client (once; later calls are ignored) and sends the crash records
    // left by earlier runs. False when the options are unusable (no or unsafe endpoint).
    static bool start(const std::function<void(CrashReportOptions &)> &configure);
    // Null until started.
    static CrashReportClient *current();
    // Ends the process-wide client; for tests that start it more than once.
    static void shutDownForTesting();

    explicit CrashReportClient(CrashReportOptions options, QObject *parent = nullptr);
    ~CrashReportClient() override;

    const CrashReportOptions &options() const { return m_options; }

    // Sends an event for an error; returns its identifier (the empty one when dropped).
    QString captureException(const CrashException &exception, const std::function<void(CrashScope &)> &configureScope = {});
    void addBreadcrumb(CrashBreadcrumb breadcrumb);
    // Reads and sends the records in the database folder; each is removed once the endpoint
    // answered, or at once when the event hook drops it.
    void sendPendingCrashReports();
    // Arms the fatal-signal handler with the current breadcrumbs.
    void installCrashHandler();

    static bool isAcceptableEndpoint(const QUrl &url);

signals:
    // An event reached the endpoint (any HTTP answer) or could not be delivered.
    void eventDelivered(const QString &eventID, bool answered);

private:
    CrashEvent baseEvent() const;
    void send(CrashEvent event, const QString &recordFile = {});
    void prepareCrashRecord();

    CrashReportOptions m_options;
    QList<CrashBreadcrumb> m_breadcrumbs;
    QNetworkAccessManager *m_network = nullptr;
    bool m_crashHandlerArmed = false;
};
