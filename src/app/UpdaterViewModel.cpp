/*
 * Wraps one UpdateChecker, which it owns through Qt parenting, and mirrors its busy state in
 * m_canCheckForUpdates for the menu row. The cached value is seeded once directly, then updated
 * through queued calls, so it trails the checker until the event loop runs.
 */
#include "app/UpdaterViewModel.h"

#include "app/UpdateChecker.h"

#include <BuildInfo.h>

UpdaterViewModel::UpdaterViewModel(QNetworkAccessManager *network, QObject *parent)
    : UpdaterViewModel(QUrl(QString::fromUtf8(BuildInfo::updateFeedUrl)), QString::fromUtf8(BuildInfo::shortVersion),
                       network, parent)
{
}

UpdaterViewModel::UpdaterViewModel(const QUrl &feedUrl, const QString &currentVersion,
                                   QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_controller(new UpdateChecker(feedUrl, currentVersion, network, this))
{
    // Seeded directly because no change signal has fired yet.
    setCanCheckForUpdates(m_controller->canCheckForUpdates());
    // Later values reach the model through the event loop, as the checker's own state changes.
    connect(m_controller, &UpdateChecker::canCheckForUpdatesChanged, this, &UpdaterViewModel::setCanCheckForUpdates,
            Qt::QueuedConnection);
    connect(m_controller, &UpdateChecker::checkFinished, this, &UpdaterViewModel::checkFinished);
}

UpdaterViewModel::~UpdaterViewModel() = default;

bool UpdaterViewModel::hasFeed() const { return m_controller->hasFeed(); }

void UpdaterViewModel::checkForUpdates()
{
    // Guards on the cached value; the checker refuses a second concurrent check on its own.
    if (m_canCheckForUpdates)
        m_controller->checkForUpdates();
}

void UpdaterViewModel::setCanCheckForUpdates(bool canCheck)
{
    // Repeated values emit nothing.
    if (m_canCheckForUpdates == canCheck)
        return;
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged();
}
