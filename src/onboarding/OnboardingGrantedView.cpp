/*
 * Builds the screen for an allowed permission: a green check badge and the title, centred
 * vertically. With autoAdvance it adds "Continuing…" and no button, so continueButton stays null;
 * without it, a Continue button calls onContinue if one is set.
 */
#include "onboarding/OnboardingGrantedView.h"

#include "onboarding/HaloBadge.h"
#include "onboarding/OnboardingLayouts.h"
#include "onboarding/OnboardingPrimaryButton.h"
#include "onboarding/OnboardingText.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QVBoxLayout>

OnboardingGrantedView::OnboardingGrantedView(const QString &title, bool autoAdvance, std::function<void()> onContinue,
                                             QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addStretch(1);
    column->addWidget(new HaloBadge(Palette::green(), SystemSymbol::Name::checkmark, this), 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLabel = new OnboardingText(title, UiFont::system(22, QFont::Bold), Palette::textPrimary(), this);
    titleLabel->setTextFormat(Qt::PlainText);
    texts->addWidget(titleLabel);
    if (autoAdvance)
        texts->addWidget(new OnboardingText(QStringLiteral("Continuing…"), UiFont::system(14), Palette::textSecondary(), this));
    column->addLayout(texts);

    // The same flag picks between the status line above and this button, so exactly one of the two
    // appears.
    if (!autoAdvance) {
        m_continue = new OnboardingPrimaryButton(QStringLiteral("Continue"), std::nullopt, true, this);
        // onContinue is copied into the lambda; an empty one makes Continue do nothing.
        connect(m_continue, &QAbstractButton::clicked, this, [onContinue] {
            if (onContinue)
                onContinue();
        });
        column->addLayout(OnboardingLayouts::sideMargins(m_continue));
    }
    column->addStretch(1);
}
