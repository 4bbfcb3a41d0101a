/*
 * Draws a status capsule for one of four kinds: a tinted fill, a symbol (or a spinner child while
 * checking) and the title. The size hint is the widest capsule over all four kinds, so the widget
 * keeps its size when the kind changes. The capsule painted fits only the current title and is
 * left-aligned in the widget.
 */
#include "settings/SettingsStatusPill.h"

#include "widgets/ContinuousRoundedRect.h"
#include "widgets/Palette.h"
#include "widgets/ProgressSpinner.h"
#include "widgets/SystemSymbol.h"
#include "widgets/UiFont.h"

#include <QPainter>

namespace {
QColor tint(SettingsStatusPill::Kind kind)
{
    switch (kind) {
    case SettingsStatusPill::Kind::verified: return Palette::green();
    case SettingsStatusPill::Kind::invalid: return Palette::recordingRed();
    case SettingsStatusPill::Kind::checking: return Palette::textSecondary();
    case SettingsStatusPill::Kind::unverified: return Palette::amber();
    }
    return Palette::textSecondary();
}

// Checking gets a neutral white fill; every other kind gets its tint at 18% opacity.
QColor fill(SettingsStatusPill::Kind kind)
{
    if (kind == SettingsStatusPill::Kind::checking)
        return Palette::withOpacity(Palette::white(), 0.06);
    return Palette::withOpacity(tint(kind), 0.18);
}

SystemSymbol::Name symbol(SettingsStatusPill::Kind kind)
{
    switch (kind) {
    case SettingsStatusPill::Kind::verified: return SystemSymbol::Name::checkmark;
    case SettingsStatusPill::Kind::invalid: return SystemSymbol::Name::xmark;
    // Checking and unverified both map here, but a checking pill never paints a symbol.
    default: return SystemSymbol::Name::questionmark;
    }
}

constexpr int iconBox = 12;
} // namespace

SettingsStatusPill::SettingsStatusPill(Kind kind, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_spinner(new ProgressSpinner(Palette::textSecondary(), this))
{
    setFont(UiFont::system(13, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spinner->setFixedSize(iconBox, iconBox);
    // The spinner sits at x = 14 like the symbol, and is centred in the 36 px height: (36 - 12) /
    // 2 = 12.
    m_spinner->move(14, (36 - iconBox) / 2);
    m_spinner->setVisible(kind == Kind::checking);
}

QString SettingsStatusPill::title(Kind kind)
{
    switch (kind) {
    case Kind::verified: return QStringLiteral("Verified");
    case Kind::invalid: return QStringLiteral("Invalid");
    case Kind::checking: return QStringLiteral("Checking…");
    case Kind::unverified: return QStringLiteral("Unverified");
    }
    return {};
}

void SettingsStatusPill::setKind(Kind kind)
{
    // Setting the same kind returns early and causes no repaint.
    if (kind == m_kind)
        return;
    m_kind = kind;
    m_spinner->setVisible(kind == Kind::checking);
    update();
}

namespace {
int capsuleWidth(const QFont &font, SettingsStatusPill::Kind kind)
{
    // Left padding 14 + icon 12 + gap 8 + text + right padding 14; a title advance of 50 gives 98.
    return 14 + iconBox + 8 + QFontMetrics(font).horizontalAdvance(SettingsStatusPill::title(kind)) + 14;
}
} // namespace

QSize SettingsStatusPill::sizeHint() const
{
    int widest = 0;
    for (const Kind kind : {Kind::verified, Kind::invalid, Kind::checking, Kind::unverified})
        widest = qMax(widest, capsuleWidth(font(), kind));
    return {widest, 36};
}

QRectF SettingsStatusPill::capsuleRect() const { return QRectF(0, 0, capsuleWidth(font(), m_kind), height()); }

void SettingsStatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A radius of half the height gives round ends; at 36 px high that is 18.
    painter.fillPath(ContinuousRoundedRect::path(capsuleRect(), height() / 2.0), fill(m_kind));
    if (m_kind != Kind::checking)
        SystemSymbol::paint(painter, symbol(m_kind), QRectF(14, 0, iconBox, height()), 12, QFont::Bold, tint(m_kind));
    painter.setPen(tint(m_kind));
    painter.setFont(font());
    // The text starts at x = 34, just after the icon box and the gap, and is centred vertically.
    painter.drawText(QRectF(14 + iconBox + 8, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, title(m_kind));
}
