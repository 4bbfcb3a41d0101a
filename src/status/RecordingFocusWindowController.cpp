/*
 * Shows the focus overlay over the screen of the active selection while a recording is active, and
 * hides it otherwise. startObservingAppState connects apply to the state and selection signals and
 * runs it once. apply finds the target screen through screen(), makes the view on first need, sets
 * it to the screen's geometry, moves the cut-out into the view's coordinates and brings the view
 * to the front. The view has no parent and is held through a QPointer, so the destructor deletes
 * it directly.
 */
#include "status/RecordingFocusWindowController.h"

#include "app/AppState.h"
#include "status/RecordingFocusGeometry.h"
#include "status/RecordingFocusView.h"
#include "widgets/FloatingWindowStack.h"
#include "widgets/ScreenInfo.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

RecordingFocusWindowController::RecordingFocusWindowController(AppState &appState,
                                                               const DesktopCompositing *compositing, QObject *parent)
    : QObject(parent), m_appState(appState), m_compositing(compositing)
{
}

RecordingFocusView *RecordingFocusWindowController::window() const
{
    return m_window.data();
}

RecordingFocusWindowController::~RecordingFocusWindowController()
{
    // The QPointer reads null once the view has been destroyed elsewhere, and deleting null does
    // nothing, so this also holds when no window was ever made.
    delete m_window.data();
}

void RecordingFocusWindowController::startObservingAppState()
{
    // Without this guard a second call would connect apply again, and apply would then run twice
    // for each signal.
    if (m_observing)
        return;
    m_observing = true;
    connect(&m_appState, &AppState::stateChanged, this, &RecordingFocusWindowController::apply);
    connect(&m_appState, &AppState::activeSelectionChanged, this, &RecordingFocusWindowController::apply);
    apply();
}

QScreen *RecordingFocusWindowController::screen(const SelectionRect &selection)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const QList<ScreenInfo> infos = ScreenInfo::all();
    const QScreen *primary = QGuiApplication::primaryScreen();
    // The index chosen among the ScreenInfo entries picks from QGuiApplication::screens().
    // QList::value returns null for an index outside that list.
    const auto main = ScreenInfo::mainIndex(infos, QCursor::pos(), primary ? primary->name() : QString());
    const auto index = RecordingFocusGeometry::screenIndexFor(selection, infos, main);
    return index ? screens.value(*index) : nullptr;
}

void RecordingFocusWindowController::apply()
{
    const std::optional<SelectionRect> &selection = m_appState.activeSelection();
    if (!m_appState.isRecordingActive() || !selection) {
        if (m_window)
            m_window->hide();
        return;
    }
    QScreen *target = screen(*selection);
    // With no screen at all, the window keeps its current geometry and visibility. It is neither
    // hidden nor moved.
    if (!target)
        return;
    makeWindowIfNeeded();
    const QRect frame = target->geometry();
    m_window->setGeometry(frame);
    m_window->setCutout(RecordingFocusGeometry::cutout(selection->rect, frame));
    FloatingWindowStack::orderFront(m_window);
}

void RecordingFocusWindowController::makeWindowIfNeeded()
{
    if (m_window)
        return;
    m_window = new RecordingFocusView(m_compositing);
    m_window->setObjectName(QStringLiteral("recordingFocusWindow"));
    FloatingWindowStack::add(m_window, FloatingWindowStack::Level::floating);
}
