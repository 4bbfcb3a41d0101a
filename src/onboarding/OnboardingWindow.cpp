#include "onboarding/OnboardingWindow.h"

#include "app/GlobalShortcuts.h"
#include "app/OnboardingOpening.h"
#include "onboarding/OnboardingWindowView.h"
#include "widgets/WindowPlacement.h"

#include <QAbstractButton>
#include <QApplication>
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
    // On a page that scrolls, the control that takes the focus comes into view, however it got it
    // (once the page is laid out).
    connect(qApp, &QApplication::focusChanged, this, &OnboardingWindow::showFocus, Qt::QueuedConnection);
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
        connect(m_content, &OnboardingWindowView::stepShown, this, &OnboardingWindow::fitToScreen);
        fitToScreen();
    }
    registerOnboardingOpener();
    // Where the user looks, clear of panels; an open window stays where it is.
    if (!isVisible())
        WindowPlacement::centreOnMainScreen(*this);
    show();
    raise();
    activateWindow();
}

void OnboardingWindow::fitToScreen()
{
    if (!m_content)
        return;
    // The same width on every step; the height the step wants, or what the screen has.
    m_fittedFrame = WindowPlacement::expectedFrame(*this);
    WindowPlacement::fitToScreen(*this, QSize(OnboardingWindowView::contentWidth, m_content->preferredHeight()), true);
    QMetaObject::invokeMethod(this, &OnboardingWindow::showFocus, Qt::QueuedConnection);
}

void OnboardingWindow::showFocus()
{
    if (m_content)
        m_content->showFocus();
}

void OnboardingWindow::dropContent()
{
    if (!m_content)
        return;
    m_content->leave();
    // Out of the window's layout; still the window's child until it goes, so a window deleted
    // first takes it along.
    layout()->removeWidget(m_content);
    m_content->hide();
    m_content->deleteLater();
    m_content = nullptr;
}

bool OnboardingWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A window opens before the window manager frames it, so its first fit left room for a guessed
    // frame. Once the real one is known (the window manager has placed the window and given it the
    // keyboard), the window takes the size every later step gets, so its top stays from step to step.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::WindowActivate:
        if (m_content && isVisible() && WindowPlacement::expectedFrame(*this) != m_fittedFrame)
            fitToScreen();
        break;
    default:
        break;
    }
    return handled;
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
