#pragma once

#include "status/MenuRow.h"

class UpdaterViewModel;

// The tray panel's "Check for Updates…" row: enabled exactly while the updater may start a check,
// and a click starts a user-initiated check.
class CheckForUpdatesView : public MenuRow
{
    Q_OBJECT
public:
    explicit CheckForUpdatesView(UpdaterViewModel &updater, QWidget *parent = nullptr);

private:
    UpdaterViewModel &m_updater;
};
