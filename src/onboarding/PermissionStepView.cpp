/*
 * Shows one permission step by owning a PermissionStepModel and rebuilding a single child screen
 * each time the model signals shownStatusChanged. The screen is the request screen (or its
 * hot-key-refused variant), the granted screen, or a denied-style screen that also serves
 * unavailable and notAnswering. enter() and leave() pass straight to the model, so a screen is
 * drawn from construction on, but polling and the automatic move run only in between. Each
 * screen's buttons call back into the model.
 */
#include "onboarding/PermissionStepView.h"

#include "onboarding/OnboardingDeniedView.h"
#include "onboarding/OnboardingGrantedView.h"
#include "onboarding/OnboardingHeadline.h"
#include "onboarding/OnboardingHotKey.h"
#include "onboarding/OnboardingPrimaryButton.h"
#include "onboarding/OnboardingServices.h"
#include "onboarding/OnboardingStepShell.h"
#include "onboarding/RecordingPillDemo.h"
#include "widgets/HotkeyDisplay.h"

#include <QVBoxLayout>

PermissionStepView::PermissionStepView(PermissionBackend::Permission permission, const OnboardingServices &services,
                                       QWidget *parent)
    : OnboardingStepView(parent),
      m_model(permission, *services.onboarding, *services.permissions, *services.timers, services.shortcuts)
{
    // The one layout that each new screen from showScreen is added to; zero margins let the screen
    // fill the view.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Connected before the first draw, so every later status change redraws.
    connect(&m_model, &PermissionStepModel::shownStatusChanged, this, &PermissionStepView::showScreen);
    showScreen();
}

void PermissionStepView::enter()
{
    m_model.enter();
}

void PermissionStepView::leave()
{
    m_model.leave();
}

QWidget *PermissionStepView::makeHotKeyRefusedScreen()
{
    // Never a dead end: pick another chord right here, or go on without the hot key.
    const QString chord = OnboardingHotKey::text(m_model.shortcuts());
    // A chord another program holds gets the "already uses" body; any other refusal gets the
    // "can't be used" body.
    const QString body =
        OnboardingHotKey::isTaken(m_model.shortcuts())
            ? QStringLiteral("Another program already uses %1, so Lumko can’t listen for it. Click the shortcut below and "
                             "press a new one.")
                  .arg(chord)
            : QStringLiteral("%1 can’t be used on this desktop. Click the shortcut below and press a new one.").arg(chord);
    // The recorder edits the toggle-recording shortcut in place; a new chord's grab outcome
    // reaches the model, which redraws this screen.
    auto *recorder = new HotkeyDisplay(*m_model.shortcuts(), ShortcutName::toggleRecording());
    recorder->setObjectName(QStringLiteral("hotkeyDisplay"));
    auto *forward = new OnboardingPrimaryButton(QStringLiteral("Continue"), std::nullopt, true);
    forward->setObjectName(QStringLiteral("requestButton"));
    // Continue here moves on without the hot key, by calling advance() directly.
    connect(forward, &QAbstractButton::clicked, &m_model, &PermissionStepModel::advance);
    return new OnboardingStepLayout(nullptr, new OnboardingHeadline(m_texts.deniedTitle, body), recorder, {forward});
}

QWidget *PermissionStepView::makeRequestScreen()
{
    // While the chord is refused, the request screen is replaced by one that offers a new chord.
    if (m_model.isHotKeyRefused())
        return makeHotKeyRefusedScreen();
    auto *request = new OnboardingPrimaryButton(QStringLiteral("Continue"), std::nullopt, true);
    request->setObjectName(QStringLiteral("requestButton"));
    connect(request, &QAbstractButton::clicked, &m_model, &PermissionStepModel::request);
    // Screen recording shows the pill picture between headline and button; the other permissions
    // use the plain shell.
    if (m_model.permission() == PermissionBackend::Permission::screenRecording)
        return new OnboardingStepLayout(nullptr, new OnboardingHeadline(m_texts.requestTitle, m_texts.requestBody),
                                        new RecordingPillDemo, {request});
    return new OnboardingStepShell(m_texts.requestTitle, m_texts.requestBody, {request});
}

void PermissionStepView::showScreen()
{
    // The old screen may be the sender of what changed the status: it goes on a later turn.
    if (m_screen) {
        // Hidden at once so that it leaves the view now; it is deleted only when control returns
        // to the event loop.
        m_screen->hide();
        m_screen->deleteLater();
    }
    // Texts are rebuilt on every redraw, so a newly picked chord shows up in the accessibility
    // texts.
    m_texts = PermissionStepTexts::forPermission(m_model.permission(), OnboardingHotKey::text(m_model.shortcuts()));
    switch (m_model.screen()) {
    case PermissionStepModel::Screen::request:
        m_screen = makeRequestScreen();
        break;
    case PermissionStepModel::Screen::granted:
        // Whether the move is automatic is read at draw time; the granted view's button calls
        // advance().
        m_screen = new OnboardingGrantedView(m_texts.grantedTitle, m_model.autoAdvance(), [this] { m_model.advance(); });
        break;
    case PermissionStepModel::Screen::denied:
    case PermissionStepModel::Screen::unavailable:
    case PermissionStepModel::Screen::notAnswering: {
        std::function<void()> openSettings;
        if (m_model.hasSettingsPage())
            openSettings = [this] { m_model.openSettingsPage(); };
        using Secondary = OnboardingDeniedView::SecondaryAction;
        // Accessibility offers "Continue anyway", the others "Check again"; both go through
        // secondaryAction().
        const Secondary secondary{m_model.secondaryIsContinueAnyway() ? Secondary::Kind::continueAnyway : Secondary::Kind::checkAgain,
                                  [this] { m_model.secondaryAction(); }};
        // With no device, or no answer, there is no switch to turn on: the settings page is still
        // where devices show.
        QString title = m_texts.deniedTitle;
        QString description = m_texts.deniedDescription;
        QString breadcrumb = m_texts.breadcrumbLabel;
        // Example: a microphone with no device shows "No microphone found" with the unavailable
        // description and no breadcrumb; the settings button stays if the desktop has the page.
        if (m_model.screen() == PermissionStepModel::Screen::unavailable) {
            title = m_texts.unavailableTitle;
            description = m_texts.unavailableDescription;
            breadcrumb.clear();
        } else if (m_model.screen() == PermissionStepModel::Screen::notAnswering) {
            title = m_texts.notAnsweringTitle;
            description = m_texts.notAnsweringDescription;
            breadcrumb.clear();
        }
        m_screen = new OnboardingDeniedView(title, description, breadcrumb, std::move(openSettings), secondary);
        break;
    }
    }
    layout()->addWidget(m_screen);
    // The focus was on the screen that went: the new one starts at its default button (shown
    // now, not on the layout's later turn, so that it can take the focus).
    if (isVisible()) {
        // A hidden view leaves the new screen for its layout to show once the view itself appears.
        m_screen->show();
        focusPreferred();
    }
}
