#include "onboarding/OnboardingWindowView.h"

#include "app/OnboardingState.h"
#include "onboarding/APIKeyStepView.h"
#include "onboarding/AccessibilityStepView.h"
#include "onboarding/AllSetStepView.h"
#include "onboarding/MicrophoneStepView.h"
#include "onboarding/ScreenRecordingStepView.h"
#include "onboarding/WelcomeStepView.h"
#include "widgets/PageScrollArea.h"
#include "widgets/Palette.h"
#include "widgets/UnreadSettingsNotice.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// One 6-point dot per step, 6 apart; the current step's dot is white, the others white at 0.18.
class StepDotsIndicator : public QWidget
{
public:
    explicit StepDotsIndicator(QWidget *parent) : QWidget(parent)
    {
        const int count = int(OnboardingSteps::all().size());
        setFixedSize(count * 6 + (count - 1) * 6, 6);
    }

    void setCurrent(OnboardingStep step)
    {
        m_current = step;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        qreal x = 0;
        for (OnboardingStep step : OnboardingSteps::all()) {
            painter.setBrush(step == m_current ? Palette::white() : Palette::withOpacity(Palette::white(), 0.18));
            painter.drawEllipse(QRectF(x, 0, 6, 6));
            x += 12;
        }
    }

private:
    OnboardingStep m_current = OnboardingStep::welcome;
};
} // namespace

OnboardingWindowView::OnboardingWindowView(OnboardingServices services, std::function<void()> dismissWindow, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_dismissWindow(std::move(dismissWindow))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 16, 0, 0);
    m_layout->setSpacing(16);
    m_dots = new StepDotsIndicator(this);
    m_dots->setObjectName(QStringLiteral("stepDots"));
    m_layout->addWidget(m_dots, 0, Qt::AlignHCenter);
    // Above the page, so that scrolling to a step's focused control never takes it out of view.
    m_unreadNotice = new UnreadSettingsNotice(m_services.defaults, this);
    m_unreadNotice->setContentsMargins(24, 0, 24, 0);
    m_layout->addWidget(m_unreadNotice);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("onboardingPage"));
    m_pageLayout = new QVBoxLayout(page);
    m_pageLayout->setContentsMargins(0, 0, 0, 16);
    m_pageLayout->setSpacing(0);
    m_scroll = new PageScrollArea(page, this);
    m_scroll->setObjectName(QStringLiteral("onboardingScroll"));
    m_layout->addWidget(m_scroll, 1);
    // Laid out anew (a new step, the window's new height), the page scrolls to the focus again;
    // so it does when only the room it shows in changes (the notice above it settling its height).
    page->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);

    connect(m_services.onboarding, &OnboardingState::currentStepChanged, this, &OnboardingWindowView::showCurrentStep);
    showCurrentStep();
}

OnboardingWindowView::~OnboardingWindowView()
{
    leave();
}

void OnboardingWindowView::leave()
{
    if (m_step)
        m_step->leave();
}

void OnboardingWindowView::showCurrentStep()
{
    // The step that leaves stops its work first, so the polling ends up following the new step.
    // It may be the sender of the change: it is deleted on a later turn.
    if (m_step) {
        m_step->leave();
        m_step->hide();
        m_step->deleteLater();
    }
    m_shownStep = m_services.onboarding->currentStep();
    static_cast<StepDotsIndicator *>(m_dots)->setCurrent(m_shownStep);
    OnboardingStepView *step = nullptr;
    switch (m_shownStep) {
    case OnboardingStep::welcome: step = new WelcomeStepView(m_services); break;
    case OnboardingStep::screenRecording: step = new ScreenRecordingStepView(m_services); break;
    case OnboardingStep::microphone: step = new MicrophoneStepView(m_services); break;
    case OnboardingStep::accessibility: step = new AccessibilityStepView(m_services); break;
    case OnboardingStep::apiKey: step = new APIKeyStepView(m_services); break;
    case OnboardingStep::allSet: step = new AllSetStepView(m_services, m_dismissWindow); break;
    }
    m_step = step;
    m_pageLayout->addWidget(step, 1);
    // Shown now, not on the layout's later turn, so that its first control can take the focus.
    if (isVisible())
        step->show();
    step->enter();
    step->focusPreferred();
    emit stepShown();
}

int OnboardingWindowView::preferredHeight() const
{
    const QMargins margins = m_layout->contentsMargins();
    int above = margins.top() + m_dots->sizeHint().height() + m_layout->spacing();
    if (!m_unreadNotice->isHidden())
        above += m_unreadNotice->heightForWidth(contentWidth) + m_layout->spacing();
    const int page = m_pageLayout->hasHeightForWidth() ? m_pageLayout->totalHeightForWidth(contentWidth)
                                                       : m_pageLayout->totalSizeHint().height();
    return std::max(minimumContentHeight, above + page + margins.bottom());
}

void OnboardingWindowView::showFocus()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !m_scroll->widget()->isAncestorOf(focus))
        return;
    // The whole control with room around it, as ensureWidgetVisible() gives a button; for a text
    // field that would settle for its cursor being in view, leaving the field cut at the edge.
    constexpr int margin = 50;
    const QRect control(focus->mapTo(m_scroll->widget(), QPoint()), focus->size());
    m_scroll->ensureVisible(control.center().x(), control.center().y(), control.width() / 2 + margin, control.height() / 2 + margin);
}

bool OnboardingWindowView::eventFilter(QObject *watched, QEvent *event)
{
    // Once the page's layout has placed its controls at the new size: a filter hears of the
    // resize before the layout does.
    if ((watched == m_scroll->widget() || watched == m_scroll->viewport()) && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &OnboardingWindowView::showFocus, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void OnboardingWindowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::raisedBackground());
}
