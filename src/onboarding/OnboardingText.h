#pragma once

#include "widgets/BalancedLabel.h"

// A centred text of the setup window that wraps onto as many lines as it needs and is never cut
// off (rich text for the welcome intro's highlighted run), its lines balanced.
class OnboardingText : public BalancedLabel
{
    Q_OBJECT
public:
    OnboardingText(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
};
