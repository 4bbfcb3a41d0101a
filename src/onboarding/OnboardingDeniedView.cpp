/*
 * Builds the screen for a permission that is off or a device that is missing, as one vertically
 * centred column: amber warning badge, title and description, an optional picture of the settings
 * switch, then the buttons. The file-local widgets only paint that picture (gear tile, label and a
 * switch in its on position) and take no input. The arguments choose the parts: openSettings
 * decides the "Open Settings" button, openSettings plus a non-empty breadcrumbLabel decides the
 * picture, and secondary.kind labels the last button, which runs secondary.action.
 */
#include "onboarding/OnboardingDeniedView.h"

#include "onboarding/HaloBadge.h"
#include "onboarding/OnboardingLayouts.h"
#include "onboarding/OnboardingPaint.h"
#include "onboarding/OnboardingPrimaryButton.h"
#include "onboarding/OnboardingSecondaryButton.h"
#include "onboarding/OnboardingText.h"
#include "widgets/Palette.h"
#include "widgets/TextLabel.h"
#include "widgets/UiFont.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The settings icon of the breadcrumb: a gear on a faint 32-point square.
class SettingsIcon : public QWidget
{
public:
    explicit SettingsIcon(QWidget *parent) : QWidget(parent) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        OnboardingPaint::fill(painter, QRectF(rect()), 6, Palette::hairline());
        // The gear is drawn in the full 32-point square.
        SystemSymbol::paint(painter, SystemSymbol::Name::gearshapeFill, QRectF(rect()), 14, QFont::Normal, Palette::textSecondary());
    }
};

// A switch in its on position: a green 40 by 24 capsule with the white knob at the right.
class SwitchPicture : public QWidget
{
public:
    explicit SwitchPicture(QWidget *parent) : QWidget(parent) { setFixedSize(40, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        OnboardingPaint::fill(painter, QRectF(rect()), 12, Palette::green());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::white());
        // The knob is 20 across at x 18: 18 + 20 = 38 leaves 2 on the right, matching the 2 above
        // and below (2 + 20 = 22 of 24).
        painter.drawEllipse(QRectF(18, 2, 20, 20));
    }
};

// The picture of the system settings row to switch on.
class BreadcrumbRow : public QWidget
{
public:
    BreadcrumbRow(const QString &label, QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        row->addWidget(new SettingsIcon(this), 0, Qt::AlignVCenter);
        row->addWidget(new TextLabel(label, UiFont::system(14, QFont::DemiBold), Palette::textPrimary(), this), 0,
                       Qt::AlignVCenter);
        row->addStretch(1);
        row->addWidget(new SwitchPicture(this), 0, Qt::AlignVCenter);
        // The whole row ignores the mouse, so it acts only as a picture and its children never
        // receive clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        OnboardingPaint::fill(painter, QRectF(rect()), 10, Palette::withOpacity(Palette::white(), 0.05));
    }
};

} // namespace

OnboardingDeniedView::OnboardingDeniedView(const QString &title, const QString &description, const QString &breadcrumbLabel,
                                           std::function<void()> openSettings, SecondaryAction secondary, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Stretches above and below centre the column vertically.
    column->addStretch(1);
    column->addWidget(new HaloBadge(Palette::amber(), SystemSymbol::Name::exclamationmarkTriangleFill, this), 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    // Texts and buttons are inset 24 on each side; the breadcrumb gets its margins from
    // OnboardingLayouts::sideMargins.
    texts->setContentsMargins(24, 0, 24, 0);
    texts->setSpacing(12);
    auto *titleLabel = new OnboardingText(title, UiFont::system(22, QFont::Bold), Palette::textPrimary(), this);
    auto *descriptionLabel = new OnboardingText(description, UiFont::system(14), Palette::textSecondary(), this);
    titleLabel->setTextFormat(Qt::PlainText);
    descriptionLabel->setTextFormat(Qt::PlainText);
    texts->addWidget(titleLabel);
    texts->addWidget(descriptionLabel);
    column->addLayout(texts);

    // The switch to turn on is only worth showing where there is a settings page that has it.
    if (openSettings && !breadcrumbLabel.isEmpty())
        column->addLayout(OnboardingLayouts::sideMargins(new BreadcrumbRow(breadcrumbLabel, this)));

    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(24, 0, 24, 0);
    buttons->setSpacing(8);
    // With no openSettings callback m_openSettings stays null, which is what openSettingsButton
    // reports.
    if (openSettings) {
        m_openSettings = new OnboardingPrimaryButton(QStringLiteral("Open Settings"), std::nullopt, true, this);
        // The lambda keeps its own copy of openSettings, which is known to be non-empty here.
        connect(m_openSettings, &QAbstractButton::clicked, this, [openSettings] { openSettings(); });
        buttons->addWidget(m_openSettings);
    }
    // Any kind other than checkAgain labels the button "Continue anyway".
    const bool checkAgain = secondary.kind == SecondaryAction::Kind::checkAgain;
    m_secondary = new OnboardingSecondaryButton(checkAgain ? QStringLiteral("Check again") : QStringLiteral("Continue anyway"), this);
    // The action is moved into the lambda; an empty one makes the click do nothing.
    connect(m_secondary, &QAbstractButton::clicked, this, [action = std::move(secondary.action)] {
        if (action)
            action();
    });
    buttons->addWidget(m_secondary);
    column->addLayout(buttons);
    column->addStretch(1);
}
