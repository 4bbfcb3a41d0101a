#pragma once

#include "app/PillState.h"
#include "app/RecordingState.h"
#include "status/Spring.h"

#include <QObject>
#include <QPointer>

#include <optional>

class DesktopActiveWindow;
class DesktopCompositing;
class AppState;
class PillHostView;
class PillViewModel;
class QPropertyAnimation;
class QScreen;

// Puts the pill on screen and keeps it in line with the application state. Every change of a value
// that the derived pill state reads in the present state (the recording state, and the elapsed
// time, stage text, expanded flag or retry data) re-applies the derived state, even when it comes
// out the same: a pill dragged away returns at the next wake-up. Applying a state (absent: the window is ordered out; present: the window is made
// on first use, updated, sized to its content, centred 24 px below the top of the main screen's
// available area and ordered front without taking the focus). The window is made by the first
// present state and then kept for the life of the controller. A change of the screens places the
// shown pill again at once: in a state that wakes nothing else (a failure) it would otherwise stay
// where the old screen size put it.
class PillWindowController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRepositionMs = 200;

    // The content change's spring when the pill is already shown: a softer one when a result is
    // involved on either side.
    static Spring springFor(const PillState &from, const PillState &to);

    // Starts following `appState` at once.
    // `compositing`: the desktop's, which must outlive the controller; none means always composited.
    // `activeWindow`: the desktop's, which must outlive the controller; none: the expanded pill does
    // not hand the keyboard back when it lets it go.
    explicit PillWindowController(AppState &appState, const DesktopCompositing *compositing = nullptr,
                                  DesktopActiveWindow *activeWindow = nullptr, QObject *parent = nullptr);
    ~PillWindowController() override;

    PillViewModel &viewModel() const { return *m_viewModel; }
    // Null until the first present state.
    PillHostView *window() const;

    void apply(const std::optional<PillState> &state);
    void makeWindowIfNeeded();
    // Sizes the window to its content and centres it at the top of the main screen; nothing when
    // there is no window or no screen.
    void reposition(bool animated);
    // One short pulse of the pill, only while it is on screen.
    void flash();

private:
    // What the application state's derived pill state reads, besides the recording state.
    enum class Read { state, elapsed, stageLabel, expanded, retryData };
    static bool reads(RecordingState::Kind kind, Read read);

    void startObservingAppState();
    // A screen appeared, went or changed its size: the shown pill is placed again, once the
    // screen list has settled.
    void followScreens();
    void watchScreen(QScreen *screen);
    void screensChanged();
    void pass();
    // The window takes the pill's own size once neither the pill nor the window is moving.
    void fitToPill();

    AppState &m_appState;
    const DesktopCompositing *m_compositing;
    DesktopActiveWindow *m_activeWindow;
    PillViewModel *m_viewModel;
    QPointer<PillHostView> m_window;
    QPropertyAnimation *m_geometryAnimation = nullptr;
    // The recording state at the last pass: it decides which changes wake the loop.
    RecordingState::Kind m_trackedKind = RecordingState::Kind::idle;
    std::optional<PillState> m_lastApplied;
    bool m_screenChangePending = false;
};
