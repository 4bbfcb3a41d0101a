#pragma once

#include "widgets/SystemSymbol.h"

#include "onboarding/OnboardingButton.h"

#include <optional>

// The setup's main button: the title (15 semibold), with an optional symbol after it, centred on
// a full-width white rounded bar (radius 14), 13 points above and below. Disabled: faint text on
// a faint bar, same size, no clicks.
class OnboardingPrimaryButton : public OnboardingButton
{
    Q_OBJECT
public:
    OnboardingPrimaryButton(const QString &title, std::optional<SystemSymbol::Name> systemImage, bool isEnabled,
                            QWidget *parent = nullptr);

    void setLook(const QString &title, std::optional<SystemSymbol::Name> systemImage, bool isEnabled);
    std::optional<SystemSymbol::Name> systemImage() const { return m_symbol; }
    QColor foreground() const;
    QColor fill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<SystemSymbol::Name> m_symbol;
};
