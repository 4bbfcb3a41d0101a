/*
 * Builds the final setup step: a title, the recording hot key drawn as large key caps joined by
 * "+", an instruction naming the same chord, and a Done button. Both the key caps and the chord
 * text come from OnboardingHotKey with the services' shortcuts, so they show the chord actually
 * registered. Done marks onboarding completed, resets the stored step to welcome, then calls
 * dismissWindow if one was given.
 */
#include "onboarding/AllSetStepView.h"

#include "app/OnboardingState.h"
#include "onboarding/OnboardingHotKey.h"
#include "onboarding/OnboardingKeyCapLarge.h"
#include "onboarding/OnboardingLogoTile.h"
#include "onboarding/OnboardingPrimaryButton.h"
#include "onboarding/OnboardingServices.h"
#include "onboarding/OnboardingStepLayout.h"
#include "onboarding/OnboardingText.h"
#include "widgets/Palette.h"
#include "widgets/TextLabel.h"
#include "widgets/UiFont.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

AllSetStepView::AllSetStepView(const OnboardingServices &services, std::function<void()> dismissWindow, QWidget *parent)
    : OnboardingStepView(parent)
{
    auto *content = new QWidget;
    auto *texts = new QVBoxLayout(content);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(16);
    auto *title = new OnboardingText(QStringLiteral("You’re all set."), UiFont::system(26, QFont::Bold), Palette::textPrimary());
    title->setTextFormat(Qt::PlainText);
    texts->addWidget(title);

    auto *keys = new QHBoxLayout;
    keys->setSpacing(8);
    // Stretches on both sides centre the key caps in their row.
    keys->addStretch(1);
    // The chord that is registered: on this desktop the user may have picked another one in the
    // accessibility step.
    const QStringList hotKeyKeys = OnboardingHotKey::keys(services.shortcuts);
    for (qsizetype i = 0; i < hotKeyKeys.size(); ++i) {
        // A "+" goes only between caps, so {"Super", "Shift", "R"} gives Super + Shift + R with no
        // leading or trailing sign.
        if (i > 0)
            keys->addWidget(new TextLabel(QStringLiteral("+"), UiFont::system(15, QFont::Medium), Palette::textTertiary()), 0,
                            Qt::AlignVCenter);
        keys->addWidget(new OnboardingKeyCapLarge(hotKeyKeys[i]), 0, Qt::AlignVCenter);
    }
    keys->addStretch(1);
    texts->addLayout(keys);

    auto *instruction = new OnboardingText(
        QStringLiteral("Hit %1, select a region, narrate what you want, and we’ll do the rest.")
            .arg(OnboardingHotKey::text(services.shortcuts)),
        UiFont::system(14), Palette::textSecondary());
    instruction->setTextFormat(Qt::PlainText);
    texts->addWidget(instruction);

    auto *done = new OnboardingPrimaryButton(QStringLiteral("Done"), std::nullopt, true);
    done->setObjectName(QStringLiteral("doneButton"));
    OnboardingState *onboarding = services.onboarding;
    // The lambda captures the OnboardingState pointer instead of the services reference and takes
    // ownership of dismissWindow, so it does not read the services struct after construction.
    connect(done, &QAbstractButton::clicked, this, [onboarding, dismissWindow = std::move(dismissWindow)] {
        onboarding->setHasCompletedOnboarding(true);
        // Putting the step back at welcome means a later run of the setup starts from the
        // beginning.
        onboarding->setCurrentStep(OnboardingStep::welcome);
        if (dismissWindow)
            dismissWindow();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new OnboardingStepLayout(new OnboardingLogoTile(80), content, nullptr, {done}));
}
