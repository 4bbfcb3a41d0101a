#include "status/PillWindowController.h"

#include "app/AppState.h"
#include "status/PillHostView.h"
#include "status/PillPlacement.h"
#include "status/PillViewModel.h"
#include "widgets/Easing.h"
#include "widgets/FloatingWindowStack.h"
#include "widgets/ScreenInfo.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>

namespace {
bool isResult(const PillState &state)
{
    return state.kind == PillState::Kind::resultCompact || state.kind == PillState::Kind::resultExpanded;
}
} // namespace

Spring PillWindowController::springFor(const PillState &from, const PillState &to)
{
    if (isResult(from) || isResult(to))
        return {0.2, 0.82};
    return {0.16, 0.85};
}

PillWindowController::PillWindowController(AppState &appState, const DesktopCompositing *compositing,
                                           DesktopActiveWindow *activeWindow, QObject *parent)
    : QObject(parent), m_appState(appState), m_compositing(compositing), m_activeWindow(activeWindow),
      m_viewModel(new PillViewModel(this))
{
    followScreens();
    startObservingAppState();
}

void PillWindowController::followScreens()
{
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watchScreen(screen);
        screensChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &PillWindowController::screensChanged);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &PillWindowController::screensChanged);
}

void PillWindowController::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &PillWindowController::screensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &PillWindowController::screensChanged);
}

void PillWindowController::screensChanged()
{
    // One step later: a removed screen is still listed while its signal runs, and one change of
    // the display comes as several signals.
    if (m_screenChangePending)
        return;
    m_screenChangePending = true;
    QMetaObject::invokeMethod(this, [this] {
        m_screenChangePending = false;
        if (!m_window || !m_window->isVisible())
            return;
        // A pill on its way to a new size or place glides on to the new one.
        reposition(m_window->isContentAnimating() || m_geometryAnimation->state() == QAbstractAnimation::Running);
    }, Qt::QueuedConnection);
}

PillHostView *PillWindowController::window() const
{
    return m_window.data();
}

PillWindowController::~PillWindowController()
{
    delete m_window.data();
}

bool PillWindowController::reads(RecordingState::Kind kind, Read read)
{
    using Kind = RecordingState::Kind;
    switch (read) {
    case Read::state: return true;
    case Read::elapsed: return kind == Kind::recording || kind == Kind::wrappingUp || kind == Kind::autoStopped;
    case Read::stageLabel: return kind == Kind::processing;
    case Read::expanded: return kind == Kind::done;
    case Read::retryData: return kind == Kind::failed;
    }
    return false;
}

void PillWindowController::startObservingAppState()
{
    const auto wakeOn = [this](auto signal, Read read) {
        connect(&m_appState, signal, this, [this, read] {
            if (reads(m_trackedKind, read))
                pass();
        });
    };
    wakeOn(&AppState::stateChanged, Read::state);
    wakeOn(&AppState::elapsedSecondsChanged, Read::elapsed);
    wakeOn(&AppState::processingStageLabelChanged, Read::stageLabel);
    wakeOn(&AppState::isResultExpandedChanged, Read::expanded);
    wakeOn(&AppState::processedRecordingChanged, Read::retryData);
    wakeOn(&AppState::failureRetryAttemptsChanged, Read::retryData);
    // Anything else the derived state comes to depend on still reaches the pill.
    connect(&m_appState, &AppState::pillStateChanged, this, [this] {
        if (m_appState.pillState() != m_lastApplied)
            pass();
    });
    pass();
}

void PillWindowController::pass()
{
    m_lastApplied = m_appState.pillState();
    apply(m_lastApplied);
    m_trackedKind = m_appState.state().kind();
}

void PillWindowController::apply(const std::optional<PillState> &state)
{
    if (!state) {
        if (m_window) {
            if (m_geometryAnimation)
                m_geometryAnimation->stop();
            m_window->hide();
        }
        return;
    }
    makeWindowIfNeeded();
    // The new state is laid out for the screen's room from its first frame.
    if (const QScreen *screen = ScreenInfo::mainScreen())
        m_window->setRoom(PillPlacement::room(screen->availableGeometry()));
    // Shown: the window glides to its new size; hidden: it reappears at once where it belongs.
    const bool visible = m_window->isVisible();
    // Shown, the pill's own frame springs to the new content's size inside the window.
    m_window->setContentSpring(visible ? std::optional<Spring>(springFor(m_viewModel->pillState(), *state)) : std::nullopt);
    m_viewModel->setPillState(*state);
    m_window->setContentSpring(std::nullopt);
    reposition(visible);
    FloatingWindowStack::orderFront(m_window);
}

void PillWindowController::makeWindowIfNeeded()
{
    if (m_window)
        return;
    m_window = new PillHostView(*m_viewModel, m_appState, m_compositing, m_activeWindow);
    m_window->setObjectName(QStringLiteral("pillWindow"));
    FloatingWindowStack::add(m_window, FloatingWindowStack::Level::pill);
    m_geometryAnimation = new QPropertyAnimation(m_window, "geometry", m_window);
    m_geometryAnimation->setDuration(kRepositionMs);
    m_geometryAnimation->setEasingCurve(Easing::easeInOut());
    connect(m_geometryAnimation, &QAbstractAnimation::finished, this, &PillWindowController::fitToPill);
    connect(m_window, &PillHostView::contentSettled, this, &PillWindowController::fitToPill);
}

void PillWindowController::fitToPill()
{
    if (!m_window || !m_window->isVisible() || m_window->isContentAnimating()
        || m_geometryAnimation->state() == QAbstractAnimation::Running)
        return;
    reposition(false);
}

void PillWindowController::reposition(bool animated)
{
    QScreen *screen = ScreenInfo::mainScreen();
    if (!m_window || !screen)
        return;
    // No larger than the screen it is on now (another screen's room after a change of screens).
    m_window->setRoom(PillPlacement::room(screen->availableGeometry()));
    QSize size = m_window->sizeHint();
    // While the pill springs between sizes the (transparent) window holds the larger of its size
    // and the pill's new one at once, grown about its top centre, so the pill is never cut by the
    // window's edge; it takes the pill's size when both have come to rest.
    if (animated && m_window->isContentAnimating()) {
        size = m_window->transitionExtent().expandedTo(m_window->size());
        const QRect now = m_window->geometry();
        if (size != now.size() && m_geometryAnimation->state() != QAbstractAnimation::Running)
            m_window->setGeometry(QRect(QPoint(now.center().x() - size.width() / 2, now.top()), size));
    }
    const QRect frame = PillPlacement::frame(screen->availableGeometry(), size);
    // Already gliding there (the loop wakes about ten times a second while recording).
    if (animated && m_geometryAnimation->state() == QAbstractAnimation::Running && m_geometryAnimation->endValue() == frame)
        return;
    m_geometryAnimation->stop();
    if (animated && frame != m_window->geometry()) {
        m_geometryAnimation->setStartValue(m_window->geometry());
        m_geometryAnimation->setEndValue(frame);
        m_geometryAnimation->start();
    } else {
        m_window->setGeometry(frame);
    }
}

void PillWindowController::flash()
{
    if (m_window && m_window->isVisible())
        m_viewModel->setFlashTrigger(m_viewModel->flashTrigger() + 1);
}
