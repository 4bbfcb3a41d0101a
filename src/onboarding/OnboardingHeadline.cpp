/*
 * Stacks a step's title (26 bold, primary colour) over its body text (14, secondary colour), 12
 * apart with no outer margins.
 */
#include "onboarding/OnboardingHeadline.h"

#include "onboarding/OnboardingText.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QVBoxLayout>

OnboardingHeadline::OnboardingHeadline(const QString &title, const QString &bodyText, QWidget *parent)
    : QWidget(parent),
      m_title(new OnboardingText(title, UiFont::system(26, QFont::Bold), Palette::textPrimary(), this)),
      m_body(new OnboardingText(bodyText, UiFont::system(14), Palette::textSecondary(), this))
{
    // Both labels use plain text, so markup characters in either string show literally.
    m_title->setTextFormat(Qt::PlainText);
    m_body->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(m_body);
}
