#include "status/MenuBarExtra.h"

#include "app/AppState.h"
#include "common/Log.h"
#include "platform/TrayColors.h"
#include "status/PanelPlacement.h"
#include "widgets/MenuBarIconView.h"
#include "widgets/PulsingDot.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

MenuBarExtra::MenuBarExtra(AppState &appState, RecentPromptStore &recentPrompts, UpdaterViewModel &updater,
                           MenuBarPanelView::Actions actions, const DesktopCompositing *compositing,
                           TrayColors::ForegroundSource trayForeground, QObject *parent)
    : QObject(parent), m_appState(appState), m_trayForeground(std::move(trayForeground)),
      m_panel(std::make_unique<MenuBarPanelView>(appState, recentPrompts, updater, std::move(actions), false, nullptr,
                                                 compositing)),
      m_tray(std::make_unique<QSystemTrayIcon>()), m_pulseTimer(new QTimer(this))
{
    m_panel->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    m_panel->setAttribute(Qt::WA_TranslucentBackground);
    // A click on the icon while the panel is open only closes it (no replay that reopens it).
    m_panel->setAttribute(Qt::WA_NoMouseReplay);

    m_pulseTimer->setInterval(kPulseFrameMs);
    connect(m_pulseTimer, &QTimer::timeout, this, &MenuBarExtra::updateIcon);
    connect(&m_appState, &AppState::isRecordingActiveChanged, this, &MenuBarExtra::updateIcon);
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A click soon after the last one (the panel just closed with Escape) comes as a double click.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context || reason == QSystemTrayIcon::DoubleClick)
            togglePanel();
    });

    m_tray->setToolTip(QStringLiteral("Lumko"));
    updateIcon();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        Log::ui().notice("no system tray — the tray icon waits for a tray host");
    m_tray->show();
    // The tray host embeds the icon a moment after it is shown; only then can the panel's
    // colour around it be seen.
    auto *retint = new QTimer(this);
    retint->setInterval(kRetintMs);
    connect(retint, &QTimer::timeout, this, [this, retint] {
        // Until it is embedded the icon reports no size, or the origin.
        const QRect icon = m_tray->geometry();
        if ((icon.isEmpty() || icon.topLeft() == QPoint(0, 0)) && ++m_tintRetries < kRetintAttempts)
            return;
        retint->deleteLater();
        if (!m_recording)
            updateIcon();
    });
    retint->start();
}

MenuBarExtra::~MenuBarExtra() = default;

void MenuBarExtra::updateIcon()
{
    const bool recording = m_appState.isRecordingActive();
    if (recording != m_recording) {
        m_recording = recording;
        if (recording) {
            m_pulseClock.start();
            m_pulseTimer->start();
        } else {
            m_pulseTimer->stop();
        }
    }
    const qreal dotOpacity = recording ? PulsingDot::opacityAt(m_pulseClock.elapsed()) : 1.0;
    // The idle logo is a template: drawn in the tray's colour, like other tray icons.
    if (!recording)
        m_idleTint = chooseIdleTint();
    const QColor tint = m_idleTint;
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0})
        icon.addPixmap(QPixmap::fromImage(MenuBarIconView::trayImage(recording, dotOpacity, tint, ratio)));
    icon.setIsMask(!recording);
    m_tray->setIcon(icon);
}

QColor MenuBarExtra::chooseIdleTint() const
{
    std::optional<QColor> background;
    const QRect icon = m_tray->geometry();
    if (QScreen *screen = icon.isEmpty() ? nullptr : QGuiApplication::screenAt(icon.center())) {
        const QPoint at = icon.topLeft() - screen->geometry().topLeft();
        background = MenuBarIconView::panelBackground(screen->grabWindow(0, at.x(), at.y(), icon.width(), icon.height()).toImage());
    }
    std::optional<QColor> trayForeground;
    if (const std::optional<TrayColor> asked = m_trayForeground ? m_trayForeground() : std::nullopt)
        trayForeground = QColor::fromRgba64(asked->red, asked->green, asked->blue);
    return MenuBarIconView::templateTint(trayForeground, background, QGuiApplication::palette().color(QPalette::WindowText));
}

void MenuBarExtra::togglePanel()
{
    if (m_panel->isVisible())
        m_panel->hide();
    else
        showPanel();
}

void MenuBarExtra::showPanel()
{
    const QRect iconGeometry = m_tray->geometry();
    const QPoint pointer = QCursor::pos();
    QScreen *screen = nullptr;
    if (iconGeometry.isValid() && !iconGeometry.isEmpty())
        screen = QGuiApplication::screenAt(iconGeometry.center());
    if (!screen)
        screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        Log::ui().error("tray panel not shown — no screen");
        return;
    }
    // As high as its rows, where the screen has the room.
    m_panel->setGeometry(PanelPlacement::frame(iconGeometry, pointer, m_panel->sizeHint(), screen->availableGeometry()));
    m_panel->show();
    m_panel->activateWindow();
}
