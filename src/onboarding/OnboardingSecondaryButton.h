#pragma once

#include "onboarding/OnboardingButton.h"

// The setup's second button: the title (14 medium) centred on a full-width faint bar (radius 14),
// 13 points above and below. Always enabled.
class OnboardingSecondaryButton : public OnboardingButton
{
    Q_OBJECT
public:
    explicit OnboardingSecondaryButton(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
