#include "onboarding/OnboardingWindow.h"

#include "app/GlobalShortcuts.h"
#include "app/OnboardingOpening.h"
#include "onboarding/OnboardingWindowView.h"
#include "status/WindowPlacement.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

OnboardingWindow::OnboardingWindow(OnboardingServices services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_services(std::move(services))
{
    setWindowTitle(QStringLiteral("Lumko — Setup"));
    setObjectName(QStringLiteral("onboardingWindow"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Present before any window exists, like the registrar of the tray icon.
    registerOnboardingOpener();
}

OnboardingWindow::~OnboardingWindow()
{
    dropContent();
}

void OnboardingWindow::registerOnboardingOpener()
{
    QPointer<OnboardingWindow> self(this);
    OnboardingOpening::requestOpenOnboarding() = [self] {
        if (self)
            self->open();
    };
}

void OnboardingWindow::open()
{
    // The setup window shows the shortcut's state: a chord another program held may be free by now.
    if (m_services.shortcuts)
        m_services.shortcuts->retryRefusedGrabs();
    if (!m_content) {
        m_content = new OnboardingWindowView(m_services, [this] { close(); }, this);
        layout()->addWidget(m_content);
        connect(m_content, &OnboardingWindowView::stepShown, this, &OnboardingWindow::fitHeight);
        fitHeight();
    }
    registerOnboardingOpener();
    // Where the user looks, clear of panels; an open window stays where it is.
    if (!isVisible())
        WindowPlacement::centreOnMainScreen(*this);
    show();
    raise();
    activateWindow();
}

void OnboardingWindow::fitHeight()
{
    if (m_content)
        setFixedSize(OnboardingWindowView::contentWidth, m_content->preferredHeight());
}

void OnboardingWindow::dropContent()
{
    if (!m_content)
        return;
    m_content->leave();
    m_content->hide();
    m_content->deleteLater();
    m_content = nullptr;
}

void OnboardingWindow::closeEvent(QCloseEvent *event)
{
    // The step stays stored: the next opening resumes there.
    dropContent();
    event->accept();
}

void OnboardingWindow::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (isReturn && modifiers == Qt::NoModifier && m_content && m_content->stepView()) {
        if (QAbstractButton *button = m_content->stepView()->defaultButton(); button && !event->isAutoRepeat())
            button->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
