/*
 * Builds a step's column once, in the constructor. Each non-null slot is added in order between
 * two equal stretches, so spare height splits above and below. The widgets become this widget's
 * children through the layout.
 */
#include "onboarding/OnboardingStepLayout.h"

#include "onboarding/OnboardingLayouts.h"

#include <QVBoxLayout>

OnboardingStepLayout::OnboardingStepLayout(QWidget *icon, QWidget *content, QWidget *accessory,
                                           const QList<QWidget *> &actions, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    // Together with the stretch at the end, this centres the stack vertically.
    column->addStretch(1);
    if (icon)
        column->addWidget(icon, 0, Qt::AlignHCenter);
    if (content)
        column->addLayout(OnboardingLayouts::sideMargins(content));
    if (accessory)
        column->addLayout(OnboardingLayouts::sideMargins(accessory, true));
    if (!actions.isEmpty()) {
        // The actions get their own tighter stack, so buttons sit 8 apart instead of the column's
        // 20.
        auto *stack = new QVBoxLayout;
        stack->setContentsMargins(24, 0, 24, 0);
        stack->setSpacing(8);
        for (QWidget *action : actions)
            stack->addWidget(action);
        column->addLayout(stack);
    }
    column->addStretch(1);
}
