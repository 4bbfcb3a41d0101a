#pragma once

#include <QWidget>

class OnboardingText;

// A step's title (26 bold) over its body text (14, secondary), centred, 12 apart.
class OnboardingHeadline : public QWidget
{
    Q_OBJECT
public:
    OnboardingHeadline(const QString &title, const QString &bodyText, QWidget *parent = nullptr);

    OnboardingText *titleLabel() const { return m_title; }
    OnboardingText *bodyLabel() const { return m_body; }

private:
    OnboardingText *m_title;
    OnboardingText *m_body;
};
