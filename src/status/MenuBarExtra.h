#pragma once

#include "platform/TrayColors.h"

#include "status/MenuBarPanelView.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>

class AppState;
class QSystemTrayIcon;
class QTimer;
class RecentPromptStore;
class UpdaterViewModel;

// The application's place in the desktop's tray: the icon (the logo; red with a pulsing dot while
// a recording is active) and the panel that a click on it opens, as a popup under the icon — or
// near the pointer when the tray host does not say where the icon is. With no tray host at all
// the application still runs (the hot key works); that is logged.
class MenuBarExtra : public QObject
{
    Q_OBJECT
public:
    // How often the recording dot's pulse is redrawn into the tray picture.
    static constexpr int kPulseFrameMs = 100;
    // How often, and how many times, to look for the embedded icon's place to pick its colour.
    static constexpr int kRetintMs = 250;
    static constexpr int kRetintAttempts = 40;

    MenuBarExtra(AppState &appState, RecentPromptStore &recentPrompts, UpdaterViewModel &updater,
                 MenuBarPanelView::Actions actions, const DesktopCompositing *compositing = nullptr,
                 TrayColors::ForegroundSource trayForeground = {}, QObject *parent = nullptr);
    ~MenuBarExtra() override;

    QSystemTrayIcon *trayIcon() const { return m_tray.get(); }
    MenuBarPanelView *panel() const { return m_panel.get(); }
    bool isRecordingShown() const { return m_recording; }
    // The idle logo's colour, as last chosen.
    QColor idleTint() const { return m_idleTint; }

    // Shows the panel under the icon (or near the pointer); hides it when it is already open.
    void togglePanel();
    void showPanel();

private:
    void updateIcon();
    QColor chooseIdleTint() const;

    AppState &m_appState;
    TrayColors::ForegroundSource m_trayForeground;
    std::unique_ptr<MenuBarPanelView> m_panel;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QTimer *m_pulseTimer;
    QElapsedTimer m_pulseClock;
    bool m_recording = false;
    QColor m_idleTint;
    int m_tintRetries = 0;
};
