#include "onboarding/OnboardingWindow.h"

#include "app/GlobalShortcuts.h"
#include "app/OnboardingOpening.h"
#include "onboarding/OnboardingWindowView.h"
#include "status/WindowPlacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

OnboardingWindow::OnboardingWindow(OnboardingServices services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_services(std::move(services))
{
    setWindowTitle(QStringLiteral("Lumko — Setup"));
    setObjectName(QStringLiteral("onboardingWindow"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("onboardingScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The keyboard goes from control to control, never to the page itself.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_scroll);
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
        m_content = new OnboardingWindowView(m_services, [this] { close(); });
        m_scroll->setWidget(m_content);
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
    const QSize whole(OnboardingWindowView::contentWidth, m_content->preferredHeight());
    QSize size = WindowPlacement::fittedToScreen(*this, whole);
    // A page that scrolls keeps its width: the scroll bar goes beside it.
    if (size.height() < whole.height())
        size = WindowPlacement::fittedToScreen(*this, whole + QSize(m_scroll->verticalScrollBar()->sizeHint().width(), 0));
    setFixedSize(size);
    QMetaObject::invokeMethod(this, &OnboardingWindow::showFocus, Qt::QueuedConnection);
}

void OnboardingWindow::showFocus()
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && m_content && m_content->isAncestorOf(focus))
        m_scroll->ensureWidgetVisible(focus);
}

void OnboardingWindow::dropContent()
{
    if (!m_content)
        return;
    m_content->leave();
    // Out of the page, but still the window's until it goes: a window deleted first takes it along.
    m_scroll->takeWidget();
    m_content->setParent(this);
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
