/*
 * Builds the two wrappers the step layouts reuse: a layout the caller nests in its own, and a row
 * widget that owns its layout.
 */
#include "onboarding/OnboardingLayouts.h"

#include <QVBoxLayout>
#include <QWidget>

namespace OnboardingLayouts {
QLayout *sideMargins(QWidget *widget, bool centred)
{
    auto *box = new QVBoxLayout;
    box->setContentsMargins(24, 0, 24, 0);
    // An empty alignment lets the widget fill the width between the margins.
    box->addWidget(widget, 0, centred ? Qt::AlignHCenter : Qt::Alignment());
    return box;
}

QWidget *centredRow(QWidget *widget)
{
    auto *row = new QWidget;
    auto *box = new QVBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(widget, 0, Qt::AlignHCenter);
    return row;
}
} // namespace OnboardingLayouts
