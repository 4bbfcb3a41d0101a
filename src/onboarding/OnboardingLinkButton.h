#pragma once

#include "onboarding/OnboardingButton.h"

// A bare text button of the setup window ("Quit", "Where do I get a key?"): the title in the
// given font and colour, optionally underlined, with `topPadding` above it.
class OnboardingLinkButton : public OnboardingButton
{
    Q_OBJECT
public:
    OnboardingLinkButton(const QString &title, QFont font, const QColor &color, bool underlined, int topPadding,
                         QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    int m_topPadding;
};
