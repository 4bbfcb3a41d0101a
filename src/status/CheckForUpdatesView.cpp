/*
 * A menu row whose enabled state follows the updater's canCheckForUpdates, set at construction and
 * on each change signal; a click calls checkForUpdates.
 */
#include "status/CheckForUpdatesView.h"

#include "app/UpdaterViewModel.h"

CheckForUpdatesView::CheckForUpdatesView(UpdaterViewModel &updater, QWidget *parent)
    : MenuRow(UpdaterViewModel::checkForUpdatesLabel, RowTrailing::none(), false, !updater.canCheckForUpdates(), parent),
      m_updater(updater)
{
    connect(&m_updater, &UpdaterViewModel::canCheckForUpdatesChanged, this,
            [this] { setDisabled(!m_updater.canCheckForUpdates()); });
    connect(this, &QAbstractButton::clicked, &m_updater, &UpdaterViewModel::checkForUpdates);
}
