#include "onboarding/OnboardingStepLayout.h"

#include <QVBoxLayout>

namespace {
// The widget with 24 points on either side.
QLayout *withSideMargins(QWidget *widget)
{
    auto *box = new QVBoxLayout;
    box->setContentsMargins(24, 0, 24, 0);
    box->addWidget(widget);
    return box;
}
} // namespace

OnboardingStepLayout::OnboardingStepLayout(QWidget *icon, QWidget *content, QWidget *accessory,
                                           const QList<QWidget *> &actions, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addStretch(1);
    if (icon)
        column->addWidget(icon, 0, Qt::AlignHCenter);
    if (content)
        column->addLayout(withSideMargins(content));
    if (accessory) {
        auto *box = new QHBoxLayout;
        box->setContentsMargins(24, 0, 24, 0);
        box->addWidget(accessory, 0, Qt::AlignHCenter);
        column->addLayout(box);
    }
    if (!actions.isEmpty()) {
        auto *stack = new QVBoxLayout;
        stack->setContentsMargins(24, 0, 24, 0);
        stack->setSpacing(8);
        for (QWidget *action : actions)
            stack->addWidget(action);
        column->addLayout(stack);
    }
    column->addStretch(1);
}
