/*
 * Builds the welcome step once, at construction: a logo tile over the title and intro texts, then
 * "Get Started" and a centred "Quit" link. "Get Started" advances the onboarding state. "Quit"
 * writes a log line and then calls the services' quit function. No state is kept; each button's
 * lambda copies what it needs from the services.
 */
#include "onboarding/WelcomeStepView.h"

#include "app/OnboardingState.h"
#include "common/Log.h"
#include "onboarding/OnboardingLayouts.h"
#include "onboarding/OnboardingLinkButton.h"
#include "onboarding/OnboardingLogoTile.h"
#include "onboarding/OnboardingPrimaryButton.h"
#include "onboarding/OnboardingServices.h"
#include "onboarding/OnboardingStepLayout.h"
#include "onboarding/OnboardingText.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QVBoxLayout>

WelcomeStepView::WelcomeStepView(const OnboardingServices &services, QWidget *parent) : OnboardingStepView(parent)
{
    auto *content = new QWidget;
    auto *texts = new QVBoxLayout(content);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(12);
    auto *title = new OnboardingText(QStringLiteral("Welcome to Lumko"), UiFont::system(26, QFont::Bold), Palette::textPrimary());
    // The title and note are plain text; the intro line keeps the default format, so its span
    // markup applies.
    title->setTextFormat(Qt::PlainText);
    texts->addWidget(title);
    auto *intro = new QVBoxLayout;
    intro->setSpacing(8);
    // One text of three runs; only "your agent" is brighter and heavier.
    const QString highlighted = QStringLiteral("<span style=\"font-weight:600; color:rgba(255,255,255,242)\">your agent</span>");
    // %1 receives the styled span, so the sentence ends "prompt for your agent." with only those
    // two words bright and heavy.
    intro->addWidget(new OnboardingText(
        QStringLiteral("Record your screen, narrate what you want, and get a ready-to-paste prompt for %1.").arg(highlighted),
        UiFont::system(14), Palette::textSecondary()));
    auto *note = new OnboardingText(QStringLiteral("We’ll set up a few things — takes about a minute."), UiFont::system(13),
                                    Palette::textTertiary());
    note->setTextFormat(Qt::PlainText);
    intro->addWidget(note);
    texts->addLayout(intro);

    auto *getStarted = new OnboardingPrimaryButton(QStringLiteral("Get Started"), std::nullopt, true);
    getStarted->setObjectName(QStringLiteral("getStartedButton"));
    // The pointer is copied into the lambda, so the click never reads the services struct, which
    // is only passed in by reference.
    OnboardingState *onboarding = services.onboarding;
    connect(getStarted, &QAbstractButton::clicked, this, [onboarding] { onboarding->advance(); });

    auto *quit = new OnboardingLinkButton(QStringLiteral("Quit"), UiFont::system(13), Palette::textSecondary(), false, 4);
    quit->setObjectName(QStringLiteral("quitButton"));
    connect(quit, &QAbstractButton::clicked, this, [quitApp = services.quit] {
        // An end the user chose: say so, so that a quit is never a silent one.
        Log::onboarding().notice("Quit on the welcome step: Lumko ends");
        // An empty quit function leaves the click with only its log line.
        if (quitApp)
            quitApp();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Logo tile of 80, the texts, no middle widget, then the button and the centred Quit row.
    layout->addWidget(new OnboardingStepLayout(new OnboardingLogoTile(80), content, nullptr, {getStarted, OnboardingLayouts::centredRow(quit)}));
}
