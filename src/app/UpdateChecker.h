#pragma once

#include "app/UpdateCheckResult.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// The application's small updater: a user-initiated check fetches the update feed (see
// UpdateFeed) and tells whether a newer version than the running one exists and where to get
// it. Nothing is downloaded or run. Without an acceptable feed URL (none configured, or not
// https) checks are off for good. One check at a time: canCheckForUpdates is false while one
// runs. Main thread only.
class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    // `network` may be null: the checker then uses a manager of its own.
    UpdateChecker(const QUrl &feedUrl, const QString &currentVersion, QNetworkAccessManager *network,
                  QObject *parent = nullptr);
    ~UpdateChecker() override;

    // https, or plain http to this machine (loopback), which only tests use.
    static bool isAcceptableFeedUrl(const QUrl &url);

    bool hasFeed() const { return m_feedUrl.isValid(); }
    bool canCheckForUpdates() const { return hasFeed() && !m_reply; }
    // Starts a check unless one runs or checks are off; checkFinished reports its result.
    void checkForUpdates();

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkFinished(const UpdateCheckResult &result);

private:
    void onFinished();
    void finish(const UpdateCheckResult &result);
    UpdateCheckResult resultOf(QNetworkReply *reply) const;

    QUrl m_feedUrl; // empty when checks are off
    QString m_currentVersion;
    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    bool m_abortedAsTooLarge = false;
    bool m_abortedAsInsecure = false;
};
