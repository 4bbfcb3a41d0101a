#pragma once

#include "app/UpdateCheckResult.h"

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class UpdateChecker;

// The updater as the menu's "Check for Updates…" row sees it: whether a check may start now, and
// the user-initiated check. Created once and kept for the process. The row is disabled while
// canCheckForUpdates is false: always when the build names no update feed, and while a check
// runs. checkFinished carries the outcome for the dialog that shows it.
class UpdaterViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // The row's label.
    static inline const QString checkForUpdatesLabel = QStringLiteral("Check for Updates…");

    // Over the build's feed (BuildInfo::updateFeedUrl; empty: checks off) and version.
    explicit UpdaterViewModel(QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    UpdaterViewModel(const QUrl &feedUrl, const QString &currentVersion, QNetworkAccessManager *network,
                     QObject *parent = nullptr);
    ~UpdaterViewModel() override;

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    // Whether the build names an acceptable feed: without one no check ever runs.
    bool hasFeed() const;
    // Starts a user-initiated check; does nothing while canCheckForUpdates is false.
    void checkForUpdates();

signals:
    void canCheckForUpdatesChanged();
    void checkFinished(const UpdateCheckResult &result);

private:
    void setCanCheckForUpdates(bool canCheck);

    bool m_canCheckForUpdates = false;
    UpdateChecker *m_controller;
};
