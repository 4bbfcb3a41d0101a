#pragma once

#include <QLabel>

// A centred text of the setup window that wraps onto as many lines as it needs and is never cut
// off (rich text for the welcome intro's highlighted run).
class OnboardingText : public QLabel
{
    Q_OBJECT
public:
    OnboardingText(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
};
