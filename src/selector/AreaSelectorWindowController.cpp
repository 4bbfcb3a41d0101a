/*
 * Runs the area selector overlay from start to finish. present() picks the screen under the
 * pointer (else the primary one), builds a state and an overlay window there, grabs the keyboard
 * and installs this controller as the window's event filter. Mouse and key events are then turned
 * into state changes, with action bar and microphone menu hit testing done through
 * ActionBarGeometry on the same rectangles the view draws. Confirm and cancel go through the
 * callbacks stored on the state: each tears the overlay down first, then runs the caller's
 * callback guarded. teardown() is the one exit path, and screen changes that take the overlay's
 * screen away cancel.
 */
#include "selector/AreaSelectorWindowController.h"

#include "app/PreferencesStore.h"
#include "common/Log.h"
#include "platform/DesktopCompositing.h"
#include "platform/Microphone.h"
#include "platform/WindowList.h"
#include "selector/ActionBarGeometry.h"
#include "selector/AreaSelectorView.h"
#include "selector/AreaSelectorWindow.h"
#include "selector/PlaneGeometry.h"
#include "selector/SelectorGeometry.h"
#include "widgets/FloatingWindowStack.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <exception>

namespace {
// Runs a caller's callback; a callback that throws is logged, never let through the event loop
// (the overlay is already gone by then).
void runGuarded(const char *what, const std::function<void()> &callback)
{
    // An empty callback is skipped, so a caller may pass none.
    if (!callback)
        return;
    try {
        callback();
    } catch (const std::exception &e) {
        // The callback's name is logged as public and the exception text as private.
        Log::ui().error("area selector %1 callback failed — %2", Log::pub(QString::fromLatin1(what)),
                        Log::priv(QString::fromUtf8(e.what())));
    } catch (...) {
        Log::ui().error("area selector %1 callback failed", Log::pub(QString::fromLatin1(what)));
    }
}
} // namespace

AreaSelectorWindowController::AreaSelectorWindowController(std::shared_ptr<WindowListService> windowList,
                                                           std::shared_ptr<MicrophoneService> microphones,
                                                           const DesktopCompositing *compositing, QObject *parent)
    : QObject(parent), m_windowList(std::move(windowList)), m_microphones(std::move(microphones)),
      m_compositing(compositing)
{
    // The keyboard goes back to the desktop however the application ends.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AreaSelectorWindowController::teardown);
}

// teardown() clears every pointer it acts on, so running it again after an earlier teardown or
// quit finds nothing left to do.
AreaSelectorWindowController::~AreaSelectorWindowController()
{
    teardown();
}

AreaSelectorWindow *AreaSelectorWindowController::window() const
{
    return m_window.data();
}

AreaSelectorState *AreaSelectorWindowController::state() const
{
    return m_state.data();
}

void AreaSelectorWindowController::present(PreferencesStore &preferences, AreaSelectorState::ConfirmCallback onConfirm,
                                           AreaSelectorState::CancelCallback onCancel)
{
    Log::ui().debug("AreaSelector present() called");
    // A second present() while the overlay is up is ignored, and neither of its callbacks ever
    // runs.
    if (m_window)
        return;
    QScreen *screen = screenUnderMouse();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the selection cannot start, so the caller hears a cancel at once.
    if (!screen) {
        runGuarded("cancel", onCancel);
        return;
    }
    m_preferences = &preferences;
    // The state is parented to the controller and replaced on each presentation.
    m_state = new AreaSelectorState(this);
    m_state->setMicrophones(availableMicrophones());
    // The chip starts on the microphone saved in the preferences.
    m_state->setSelectedMicrophoneID(preferences.microphoneDeviceID());

    // The callbacks may outlive the controller: teardown runs only if it still exists, and the
    // caller's callback runs after it, so the overlay is gone before the caller acts.
    const QPointer<AreaSelectorWindowController> self(this);
    m_state->setOnConfirm([self, onConfirm = std::move(onConfirm)](const SelectionRect &selection) {
        if (self)
            self->teardown();
        // The wrapping lambda is never empty, so the caller's own callback is checked here.
        if (onConfirm)
            runGuarded("confirm", [&] { onConfirm(selection); });
    });
    m_state->setOnCancel([self, onCancel = std::move(onCancel)] {
        if (self)
            self->teardown();
        runGuarded("cancel", onCancel);
    });

    m_screen = screen;
    // m_screen is recorded first so that handleScreenChange() can later tell whether this screen
    // still exists.
    m_window = makeOverlayWindow(*screen, *m_state);
    // Shown without taking the input focus: the keyboard grab brings every key here, and when it
    // is released the focus is still where the user left it.
    FloatingWindowStack::orderFront(m_window);
    if (!m_window->grabKeyboardFromDisplay()) {
        // Another program holds the keyboard: take the focus instead, so that Escape still works.
        Log::ui().error("area selector could not take the keyboard — keys may reach other windows");
        m_window->activateWindow();
    }
    installEventMonitors();
    observeScreenChanges();
}

// Builds the overlay for one screen, sized to the screen's full geometry rather than its available
// geometry; the gap between the two reaches the view as the top inset.
AreaSelectorWindow *AreaSelectorWindowController::makeOverlayWindow(QScreen &screen, AreaSelectorState &state)
{
    auto *window = new AreaSelectorWindow(state, topInset(screen));
    // Without a compositor a see-through window shows its colours opaque: show the screen as it
    // was instead, dimmed the same way, so the user still sees what they pick.
    if (!DesktopCompositing::isActive(m_compositing))
        window->view().setBackground(screen.grabWindow(0));
    window->setScreen(&screen);
    window->setGeometry(screen.geometry());
    // Registered at the selector level so the floating window stack keeps it ordered above the
    // application's other floating windows.
    FloatingWindowStack::add(window, FloatingWindowStack::Level::selector);
    return window;
}

// The flag keeps the filter from being installed twice; teardown() resets it for the next
// presentation.
void AreaSelectorWindowController::installEventMonitors()
{
    if (!m_window || m_monitorsInstalled)
        return;
    m_window->setMouseTracking(true);
    m_window->installEventFilter(this);
    m_monitorsInstalled = true;
}

void AreaSelectorWindowController::observeScreenChanges()
{
    // A non-empty connection list means the signals are already observed for this presentation.
    if (!m_screenChangeObserver.isEmpty())
        return;
    // Checked one step later, once the screen list has settled.
    const auto later = [this] { QTimer::singleShot(0, this, &AreaSelectorWindowController::handleScreenChange); };
    // Each of the three signals queues handleScreenChange() with a zero-delay timer whose context
    // is the controller, so nothing fires after the controller is destroyed.
    m_screenChangeObserver << connect(qApp, &QGuiApplication::screenAdded, this, later)
                           << connect(qApp, &QGuiApplication::screenRemoved, this, later)
                           << connect(qApp, &QGuiApplication::primaryScreenChanged, this, later);
}

// The overlay stays only while its window exists and its screen is still in the list; m_screen
// also becomes null when that screen object is deleted.
void AreaSelectorWindowController::handleScreenChange()
{
    if (m_window && m_screen && QGuiApplication::screens().contains(m_screen.data()))
        return;
    cancel();
}

void AreaSelectorWindowController::cancel()
{
    // Without a state there is no presentation, so a late screen change or Escape does nothing.
    if (!m_state)
        return;
    // A copy: the call tears the state down.
    if (const AreaSelectorState::CancelCallback onCancel = m_state->onCancel())
        onCancel();
}

// The filter is removed and the observers disconnected first, so no event or screen signal reaches
// the handlers while the window is being hidden.
void AreaSelectorWindowController::teardown()
{
    if (m_window)
        m_window->removeEventFilter(this);
    for (const QMetaObject::Connection &connection : std::as_const(m_screenChangeObserver))
        disconnect(connection);
    m_monitorsInstalled = false;
    m_screenChangeObserver.clear();
    if (m_window) {
        // The keyboard goes back before hiding; the window's hideEvent releases it too, and a
        // second release is a no-op.
        m_window->releaseKeyboardToDisplay();
        m_window->hide();
        // Deleted later: teardown may run from inside the window's own event handling.
        m_window->deleteLater();
        // Cleared only after deleteLater() is scheduled, so m_window reads as null from here on
        // even though the object lives to the next event loop pass.
        m_window.clear();
    }
    if (m_state) {
        m_state->deleteLater();
        m_state.clear();
    }
    m_preferences.clear();
    m_screen.clear();
}

QScreen *AreaSelectorWindowController::screenUnderMouse()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRectF> frames;
    // frames is built in the same order as screens, so the index returned maps straight back to a
    // screen.
    for (const QScreen *screen : screens)
        frames << QRectF(screen->geometry());
    const auto index = SelectorGeometry::screenIndexUnder(frames, QCursor::pos());
    // No screen when the pointer lies outside every screen frame.
    return index ? screens[*index] : nullptr;
}

QList<AreaSelectorState::AudioInputDevice> AreaSelectorWindowController::availableMicrophones() const
{
    QList<AreaSelectorState::AudioInputDevice> result;
    // Without a microphone service the menu lists no devices.
    if (!m_microphones)
        return result;
    for (const AudioDevice &device : m_microphones->devices())
        result.append({device.uniqueId, device.localizedName});
    return result;
}

QList<AreaSelectorState::WindowCandidate> AreaSelectorWindowController::windowCandidates(const AreaSelectorWindow &window) const
{
    const QScreen *screen = window.screen();
    // No candidates when the window is not on a screen or there is no window list.
    if (!screen || !m_windowList)
        return {};
    return SelectorGeometry::windowCandidates(m_windowList->onScreenWindows(), QRectF(screen->geometry()),
                                              uint32_t(window.winId()));
}

QRectF AreaSelectorWindowController::screenRect(const AreaSelectorWindow &window, const QRectF &viewRect)
{
    // Turns a rectangle in the view's coordinates into screen coordinates using the window's
    // geometry.
    return SelectorGeometry::screenRect(viewRect, QRectF(window.geometry()));
}

double AreaSelectorWindowController::topInset(const QScreen &screen)
{
    return SelectorGeometry::topInset(QRectF(screen.geometry()), QRectF(screen.availableGeometry()));
}

std::optional<QString> AreaSelectorWindowController::screenName() const
{
    const QScreen *screen = m_window ? m_window->screen() : nullptr;
    // std::nullopt when there is no overlay window or it has no screen.
    return screen ? std::optional<QString>(screen->name()) : std::nullopt;
}

bool AreaSelectorWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Only the overlay window's events are handled; a true return from the handlers consumes the
    // event.
    if (watched != m_window.data())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: // a quick second press is still a press
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return handleMouseEvent(static_cast<QMouseEvent &>(*event));
    case QEvent::KeyPress:
        return handleKeyEvent(static_cast<QKeyEvent &>(*event));
    default:
        return QObject::eventFilter(watched, event);
    }
}

// Reduces each event to one of four kinds: a move with the left button held is a drag, a plain
// move is a move, and presses or releases of any other button are left unhandled (false).
bool AreaSelectorWindowController::handleMouseEvent(QMouseEvent &event)
{
    if (!m_window || !m_state)
        return false;
    enum class Kind { down, up, moved, dragged } kind;
    if (event.type() != QEvent::MouseMove) {
        if (event.button() != Qt::LeftButton)
            return false;
        kind = event.type() == QEvent::MouseButtonRelease ? Kind::up : Kind::down;
    } else {
        kind = event.buttons() & Qt::LeftButton ? Kind::dragged : Kind::moved;
    }

    // A confirmation ends the presentation, but the state is only deleted later: the reference
    // stays good for the rest of this event.
    AreaSelectorState &state = *m_state;
    const QPointF p = event.position();
    const QSizeF viewSize = m_window->size();
    // While the button is down the pointer's events come here even past the edge of the
    // overlay's screen: the drag stops at that edge, where the overlay stops drawing.
    state.setDragBounds(QRectF(QPointF(0, 0), viewSize));

    using namespace ActionBarGeometry;
    // The action bar exists only for a confirmable selection; otherwise its rectangles stay empty
    // and every hit test below is also guarded by selection.
    const std::optional<QRectF> selection = state.confirmableSelection();
    QRectF recordRect, chipRect, menuRect;
    // The menu items are listed even without a selection, because the row count is needed for the
    // menu rectangle and row lookup.
    const auto items = micMenuItems(state.microphones());
    const int itemCount = int(items.size());
    if (selection) {
        const QRectF bar = actionBarOrigin(*selection, viewSize.width(), viewSize.height());
        recordRect = recordButtonRect(bar);
        chipRect = micChipRect(bar);
        menuRect = micMenuRect(itemCount, *selection, viewSize.width(), viewSize.height());
    }

    // Hover flags change only on plain moves, so a drag leaves them as they were.
    if (kind == Kind::moved) {
        state.setIsRecordButtonHovered(selection && PlaneGeometry::contains(recordRect, p));
        state.setIsMicChipHovered(selection && PlaneGeometry::contains(chipRect, p));
        if (state.isMicMenuOpen() && selection)
            state.setHighlightedMicIndex(micMenuRowIndex(p, menuRect, itemCount));
    }
    if (kind == Kind::down && selection) {
        if (PlaneGeometry::contains(recordRect, p)) {
            // The record button confirms whatever the mode picks: the highlighted window, or the
            // dragged area.
            if (state.mode() == AreaSelectorState::Mode::window)
                confirmWindow();
            else
                confirmArea();
            return true;
        }
        if (PlaneGeometry::contains(chipRect, p)) {
            state.toggleMicMenu();
            return true;
        }
    }
    // Any press while the menu is open is consumed: a hit row selects that microphone and saves it
    // when preferences are set, and the menu closes either way, so a press outside it closes the
    // menu without starting a drag.
    if (kind == Kind::down && state.isMicMenuOpen()) {
        if (selection) {
            if (const auto row = micMenuRowIndex(p, menuRect, itemCount)) {
                const QString id = items[*row].id;
                if (m_preferences)
                    m_preferences->setMicrophoneDeviceID(id);
                state.setSelectedMicrophoneID(id);
            }
        }
        state.closeMicMenu();
        return true;
    }

    // In window mode moves and drags only move the highlight, a press picks, and a release does
    // nothing.
    if (state.mode() == AreaSelectorState::Mode::window) {
        if (kind == Kind::moved || kind == Kind::dragged)
            state.hover(p);
        else if (kind == Kind::down)
            clickWindow(p);
    } else {
        switch (kind) {
        case Kind::down:
            // A press starts the drag with origin and current at the same point, so a click
            // without moving leaves a zero-size rectangle that confirmArea() rejects.
            state.setDragOrigin(p);
            state.setDragCurrent(p);
            state.setIsDragging(true);
            break;
        case Kind::dragged:
            if (state.isDragging())
                state.updateDrag(p);
            break;
        case Kind::up:
            // A release finishes the drag at the release point; the rectangle stays for
            // confirmation.
            if (state.isDragging()) {
                state.setDragCurrent(p);
                state.setIsDragging(false);
            }
            break;
        case Kind::moved:
            break;
        }
    }
    return true;
}

bool AreaSelectorWindowController::handleKeyEvent(QKeyEvent &event)
{
    if (!m_window || !m_state)
        return false;
    // Return and Enter confirm by mode, Space switches modes, and Escape closes the open menu
    // before it ever cancels; other keys pass on.
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_state->mode() == AreaSelectorState::Mode::window)
            confirmWindow();
        else
            confirmArea();
        return true;
    case Qt::Key_Space:
        toggleMode();
        return true;
    case Qt::Key_Escape:
        if (m_state->isMicMenuOpen())
            m_state->closeMicMenu();
        else
            cancel();
        return true;
    default:
        return false;
    }
}

void AreaSelectorWindowController::confirmArea()
{
    if (!m_window || !m_state)
        return;
    const auto rect = m_state->dragRect();
    // A missing drag rectangle, or one narrower or shorter than minimumSelectionSize, confirms
    // nothing and leaves the overlay up.
    if (!rect || rect->width() < AreaSelectorState::minimumSelectionSize
        || rect->height() < AreaSelectorState::minimumSelectionSize)
        return;
    const SelectionRect selection{screenRect(*m_window, *rect), screenName(), SelectionRect::Target::area()};
    // Held in a local for the same reason as in cancel(): the call deletes the state.
    if (const AreaSelectorState::ConfirmCallback onConfirm = m_state->onConfirm())
        onConfirm(selection);
}

void AreaSelectorWindowController::confirmWindow()
{
    if (!m_window || !m_state)
        return;
    // Nothing is confirmed unless a window is already picked; the list is refreshed only after
    // this check.
    if (!m_state->currentWindowCandidate())
        return;
    // Windows close, move and change desktops while the overlay is up: record the window as it
    // is now, and only while it is still there.
    m_state->setWindows(windowCandidates(*m_window));
    const auto candidate = m_state->currentWindowCandidate();
    if (!candidate) {
        Log::ui().notice("area selector: the chosen window is gone — pick again");
        // Clearing both ids drops the stale highlight, so the user must hover and pick again.
        m_state->setSettledWindowID(std::nullopt);
        m_state->setHighlightedWindowID(std::nullopt);
        return;
    }
    const SelectionRect selection{screenRect(*m_window, candidate->frame), screenName(),
                                  SelectionRect::Target::window(candidate->id, candidate->title)};
    if (const AreaSelectorState::ConfirmCallback onConfirm = m_state->onConfirm())
        onConfirm(selection);
}

void AreaSelectorWindowController::clickWindow(const QPointF &point)
{
    // The list read when window mode began may be out of date: pick among the windows there now.
    m_state->setWindows(windowCandidates(*m_window));
    m_state->click(point);
}

void AreaSelectorWindowController::toggleMode()
{
    if (!m_window || !m_state)
        return;
    if (m_state->mode() == AreaSelectorState::Mode::window) {
        m_state->enterAreaMode();
        return;
    }
    // Window mode starts with a fresh window list and hovers at the pointer's current position,
    // mapped into the window, so a window is highlighted before the pointer moves.
    m_state->enterWindowMode(windowCandidates(*m_window));
    m_state->hover(m_window->mapFromGlobal(QCursor::pos()).toPointF());
}
