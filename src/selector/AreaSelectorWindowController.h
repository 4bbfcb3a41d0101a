#pragma once

#include "selector/AreaSelectorState.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <memory>

class DesktopCompositing;
class AreaSelectorWindow;
class MicrophoneService;
class PreferencesStore;
class QKeyEvent;
class QMouseEvent;
class QScreen;
class WindowListService;

// Presents the area selector: a frameless overlay above everything on the screen under the
// pointer, in which the user drags a region or clicks a window and picks a microphone. Every
// mouse and key event of the overlay goes through the controller (the view takes no input); it
// turns them into state changes, builds the SelectionRect on confirmation and tears the
// presentation down before it hands back the selection or the cancellation. While the overlay
// is up it holds the keyboard (an X keyboard grab) and gives it back on every way out.
// Made once at launch and kept for the life of the application. Main thread only.
class AreaSelectorWindowController : public QObject
{
    Q_OBJECT
public:
    // `compositing`: the desktop's, which must outlive the controller; none means always composited.
    AreaSelectorWindowController(std::shared_ptr<WindowListService> windowList,
                                 std::shared_ptr<MicrophoneService> microphones,
                                 const DesktopCompositing *compositing = nullptr, QObject *parent = nullptr);
    ~AreaSelectorWindowController() override;

    // Shows the overlay. Exactly one of the callbacks is called, once, when the presentation ends
    // (the cancel callback at once when there is no screen). While an overlay is already up it
    // does nothing and calls neither.
    void present(PreferencesStore &preferences, AreaSelectorState::ConfirmCallback onConfirm,
                 AreaSelectorState::CancelCallback onCancel);
    // Ends the presentation; safe when nothing is presented.
    void teardown();

    // Null while nothing is presented.
    AreaSelectorWindow *window() const;
    AreaSelectorState *state() const;

    // The first screen holding the pointer, or null.
    static QScreen *screenUnderMouse();
    QList<AreaSelectorState::AudioInputDevice> availableMicrophones() const;
    // The windows that can be picked on the overlay's screen, front-most first.
    QList<AreaSelectorState::WindowCandidate> windowCandidates(const AreaSelectorWindow &window) const;
    // A rectangle of the overlay view in global coordinates.
    static QRectF screenRect(const AreaSelectorWindow &window, const QRectF &viewRect);
    static double topInset(const QScreen &screen);

    // The overlay window's mouse and key monitor: true when the event was consumed.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AreaSelectorWindow *makeOverlayWindow(QScreen &screen, AreaSelectorState &state);
    void installEventMonitors();
    void observeScreenChanges();
    bool handleMouseEvent(QMouseEvent &event);
    bool handleKeyEvent(QKeyEvent &event);
    void handleScreenChange();
    void confirmArea();
    void confirmWindow();
    void toggleMode();
    void clickWindow(const QPointF &point);
    std::optional<QString> screenName() const;
    // The state's cancel callback, when there is one.
    void cancel();

    std::shared_ptr<WindowListService> m_windowList;
    std::shared_ptr<MicrophoneService> m_microphones;
    const DesktopCompositing *m_compositing;
    QPointer<AreaSelectorWindow> m_window;
    QPointer<AreaSelectorState> m_state;
    QPointer<PreferencesStore> m_preferences;
    QPointer<QScreen> m_screen;
    bool m_monitorsInstalled = false;
    QList<QMetaObject::Connection> m_screenChangeObserver;
};
