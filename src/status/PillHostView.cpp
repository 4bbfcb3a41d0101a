#include "status/PillHostView.h"

#include "app/AppState.h"
#include "status/PillFrame.h"
#include "status/PillView.h"
#include "status/PillViewModel.h"
#include "status/ScaleEffect.h"
#include "status/WindowShape.h"
#include "widgets/ContinuousRoundedRect.h"
#include "widgets/Easing.h"
#include "widgets/Palette.h"
#include "widgets/TabStops.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>
#include <cmath>

PillHostView::PillHostView(PillViewModel &viewModel, AppState &appState, const DesktopCompositing *compositing,
                           DesktopActiveWindow *activeWindow)
    // Outside the window manager's stacking (like a notification): above the focus overlay and
    // above full-screen windows, on every desktop, never focused.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint
                           | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      m_viewModel(viewModel), m_appState(appState), m_pill(new PillView(viewModel.pillState(), this)),
      m_scale(new ScaleEffect(this)),
      m_shape(new WindowShape(
          *this, [this] { return ContinuousRoundedRect::path(QRectF(m_pill->geometry()), m_pill->cornerRadius()); },
          compositing)),
      m_scaleAnimation(new QVariantAnimation(this)), m_sizeAnimation(new QVariantAnimation(this)), m_keyboard(activeWindow)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Lumko"));
    m_pill->setGraphicsEffect(m_scale);

    m_pill->setGeneratedPrompt(m_appState.generatedPrompt());
    m_pill->setResultHadNoNarration(m_appState.resultHadNoNarration());
    m_pill->setAudioLevels(m_appState.audioLevels());
    connect(&m_viewModel, &PillViewModel::pillStateChanged, this, &PillHostView::showState);
    connect(&m_viewModel, &PillViewModel::flashTriggerChanged, this, &PillHostView::startFlash);
    connect(&m_appState, &AppState::generatedPromptChanged, this, [this] { m_pill->setGeneratedPrompt(m_appState.generatedPrompt()); });
    connect(&m_appState, &AppState::resultHadNoNarrationChanged, this,
            [this] { m_pill->setResultHadNoNarration(m_appState.resultHadNoNarration()); });
    connect(&m_appState, &AppState::audioLevelsChanged, this, [this] { m_pill->setAudioLevels(m_appState.audioLevels()); });

    connect(m_pill, &PillView::stopRequested, &m_appState, &AppState::stop);
    connect(m_pill, &PillView::cancelRequested, &m_appState, &AppState::cancel);
    connect(m_pill, &PillView::copyRequested, this, &PillHostView::copyPrompt);
    connect(m_pill, &PillView::toggleExpandRequested, this, &PillHostView::toggleExpand);
    connect(m_pill, &PillView::dismissErrorRequested, this, &PillHostView::dismissError);
    connect(m_pill, &PillView::retryErrorRequested, &m_appState, &AppState::retry);
    connect(m_pill, &PillView::dismissResultRequested, &m_appState, &AppState::dismiss);

    m_scaleAnimation->setStartValue(0.0);
    m_scaleAnimation->setEndValue(qreal(kFlashDownMs + kFlashUpMs));
    m_scaleAnimation->setDuration(kFlashDownMs + kFlashUpMs);
    connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &ms) { showFlashAt(ms.toReal()); });
    m_scale->setEnabled(false);

    // The animation's value is the time in milliseconds; the spring turns it into progress.
    m_sizeAnimation->setStartValue(0.0); // a double, like the end value: mixed types do not interpolate
    connect(m_sizeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &ms) {
        const qreal t = m_spring.valueAt(ms.toReal() / 1000.0);
        m_pill->setTransitionRadius(m_radiusFrom + (m_radiusTo - m_radiusFrom) * t);
        setContentSize(m_sizeFrom + (m_sizeTo - m_sizeFrom) * t);
    });
    connect(m_sizeAnimation, &QVariantAnimation::finished, this, [this] {
        m_pill->setTransitionRadius(std::nullopt);
        setContentSize(m_sizeTo);
        emit contentSettled();
    });

    keepKeysFromControls(m_viewModel.pillState().kind != PillState::Kind::resultExpanded);
    m_contentSize = m_pill->sizeHint();
    resize(sizeHint());
}

bool PillHostView::isContentAnimating() const
{
    return m_sizeAnimation->state() == QAbstractAnimation::Running;
}

QSize PillHostView::transitionExtent() const
{
    if (!isContentAnimating())
        return m_contentSize.toSize();
    const qreal swing = m_spring.overshoot();
    const auto extent = [swing](qreal from, qreal to) {
        return static_cast<int>(std::ceil(std::max(from, to) + std::abs(to - from) * swing));
    };
    return {extent(m_sizeFrom.width(), m_sizeTo.width()), extent(m_sizeFrom.height(), m_sizeTo.height())};
}

bool PillHostView::isComposited() const
{
    return m_shape->isComposited();
}

void PillHostView::paintEvent(QPaintEvent *)
{
    // Cut to the outline without a compositor: the pill's smoothed edge then blends with its own
    // fill instead of with black.
    if (!m_shape->isComposited())
        QPainter(this).fillRect(m_pill->geometry(), Palette::surface());
}

void PillHostView::showState()
{
    const QSizeF from = m_contentSize;
    const qreal radiusFrom = m_pill->cornerRadius();
    m_pill->setState(m_viewModel.pillState());
    setTakesKeyboard(m_viewModel.pillState().kind == PillState::Kind::resultExpanded);
    const QSizeF to = m_pill->sizeHint();
    m_sizeAnimation->stop();
    m_pill->setTransitionRadius(std::nullopt);
    if (!m_pendingSpring || from == to) {
        setContentSize(to);
        return;
    }
    m_radiusFrom = radiusFrom;
    m_radiusTo = PillFrame::cornerRadius(m_viewModel.pillState().kind, to.height());
    m_pill->setTransitionRadius(m_radiusFrom);
    m_spring = *m_pendingSpring;
    m_sizeFrom = from;
    m_sizeTo = to;
    setContentSize(from);
    m_sizeAnimation->setEndValue(m_spring.settlingSeconds() * 1000.0);
    m_sizeAnimation->setDuration(qRound(m_spring.settlingSeconds() * 1000.0));
    m_sizeAnimation->start();
}

void PillHostView::setContentSize(const QSizeF &size)
{
    m_contentSize = size;
    layoutPill();
}

void PillHostView::layoutPill()
{
    const QSize size = m_contentSize.toSize();
    m_pill->setGeometry(QRect(QPoint((width() - size.width()) / 2, 0), size));
    m_shape->update();
    update();
}

bool PillHostView::event(QEvent *event)
{
    // The pill's content asked for another size (a new stage text, the prompt arrived): follow it,
    // or retarget a running spring.
    if (event->type() == QEvent::LayoutRequest)
        followPillSize();
    // Clicks anywhere in the window, whichever child they reach, pass through its window first.
    if (event->type() == QEvent::Show && windowHandle())
        windowHandle()->installEventFilter(this);
    // Another window has the keyboard now, by the user's doing: it is not taken from it again.
    if (event->type() == QEvent::WindowDeactivate)
        m_keyboard.lost();
    return QWidget::event(event);
}

void PillHostView::followPillSize()
{
    if (isContentAnimating())
        m_sizeTo = m_pill->sizeHint();
    else
        setContentSize(m_pill->sizeHint());
}

void PillHostView::setRoom(const QSize &room)
{
    m_pill->setRoom(room);
    followPillSize();
}

void PillHostView::setTakesKeyboard(bool takes)
{
    keepKeysFromControls(!takes);
    const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowDoesNotAcceptFocus, !takes);
    if (flags == windowFlags())
        return;
    // Collapsed: the keyboard goes back where it came from.
    if (!takes)
        m_keyboard.giveBack(internalWinId());
    // Told to the window system as it is: setting the flags on the widget would make the window
    // anew, hidden.
    overrideWindowFlags(flags);
    if (QWindow *handle = windowHandle())
        handle->setFlags(flags);
    // The user has just pressed View.
    if (takes && isVisible())
        takeKeyboard();
}

void PillHostView::keepKeysFromControls(bool keep)
{
    // Only the expanded result's controls take the keyboard: should keys reach another pill all the
    // same, Tab finds no control and Space presses none. (A new state's content comes with controls
    // of its own.)
    if (!keep)
        return;
    for (QWidget *control : m_pill->findChildren<QWidget *>())
        control->setFocusPolicy(Qt::NoFocus);
}

void PillHostView::takeKeyboard()
{
    m_keyboard.borrow();
    activateWindow();
}

void PillHostView::hideEvent(QHideEvent *event)
{
    // Dismissed while it had the keyboard: the same.
    m_keyboard.giveBack(internalWinId());
    QWidget::hideEvent(event);
}

bool PillHostView::focusNextPrevChild(bool next)
{
    if (QWidget *stop = TabStops::next(*this, next))
        stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool PillHostView::eventFilter(QObject *watched, QEvent *event)
{
    // No window manager gives this window the keyboard on a click.
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress
        && !windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) && !isActiveWindow())
        takeKeyboard();
    return QWidget::eventFilter(watched, event);
}

void PillHostView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier
        && m_viewModel.pillState().kind == PillState::Kind::resultExpanded) {
        toggleExpand();
        return;
    }
    QWidget::keyPressEvent(event);
}

qreal PillHostView::flashScale() const
{
    return m_scale->scale();
}

QSize PillHostView::sizeHint() const
{
    return m_pill->sizeHint();
}

void PillHostView::copyPrompt()
{
    const std::optional<QString> &prompt = m_appState.generatedPrompt();
    if (!prompt || prompt->isEmpty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(*prompt);
}

void PillHostView::toggleExpand()
{
    m_appState.setIsResultExpanded(!m_appState.isResultExpanded());
}

void PillHostView::dismissError()
{
    if (m_appState.state().isFailed())
        m_appState.dismiss();
}

void PillHostView::startFlash()
{
    // Down quickly, then back up, as one animation (so one clock runs the whole pulse); a flash
    // that starts while another runs takes over from the current scale.
    m_flashFrom = m_scale->scale();
    m_scaleAnimation->stop();
    m_scaleAnimation->start();
}

void PillHostView::showFlashAt(qreal ms)
{
    // Exactly at the ends (a Bézier curve only comes close), so the pulse ends at full size.
    const auto between = [](qreal from, qreal to, const QEasingCurve &curve, qreal t) {
        const qreal eased = t <= 0.0 ? 0.0 : t >= 1.0 ? 1.0 : curve.valueForProgress(t);
        return from * (1.0 - eased) + to * eased;
    };
    const qreal scale = ms < kFlashDownMs ? between(m_flashFrom, kFlashScale, Easing::easeOut(), ms / kFlashDownMs)
                                          : between(kFlashScale, 1.0, Easing::easeIn(), (ms - kFlashDownMs) / kFlashUpMs);
    m_scale->setScale(scale);
    m_scale->setEnabled(scale != 1.0);
}

void PillHostView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPill();
}

void PillHostView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Dragged by its background (no window manager moves it).
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void PillHostView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragOffset)
        move(event->globalPosition().toPoint() - *m_dragOffset);
    else
        QWidget::mouseMoveEvent(event);
}

void PillHostView::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}
