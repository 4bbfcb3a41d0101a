/*
 * Draws one panel row and sizes it from its label font, its trailing accessory and the fixed
 * insets declared with the class. Whether it is highlighted depends on being enabled, on the hover
 * state from PanelRow and on force-selection, and MenuRowColors maps that state to label,
 * accessory and background colours. The setters return early when nothing changes; those that can
 * change the width call updateGeometry so the panel's layout asks for sizeHint again.
 */
#include "status/MenuRow.h"

#include "widgets/ContinuousRoundedRect.h"
#include "widgets/SystemSymbol.h"
#include "widgets/UiFont.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
// Point size of the submenu chevron, used both to measure and to paint it.
constexpr qreal kChevronSize = 9;

// Function-local statics are built once, on first use, and then shared by every row.
const QFont &labelFont()
{
    static const QFont font = UiFont::system(13);
    return font;
}
const QFont &hotkeyFont()
{
    static const QFont font = UiFont::system(12);
    return font;
}
} // namespace

MenuRow::MenuRow(const QString &label, const RowTrailing &trailing, bool forceSelected, bool isDisabled, QWidget *parent)
    : PanelRow(parent), m_trailing(trailing), m_forceSelected(forceSelected)
{
    setText(label);
    setFont(labelFont());
    setEnabled(!isDisabled);
}

void MenuRow::setLabel(const QString &label)
{
    // An unchanged label does no work; a new one changes the width, so the layout is told.
    if (label == text())
        return;
    setText(label);
    updateGeometry();
}

void MenuRow::setTrailing(const RowTrailing &trailing)
{
    // The accessory affects both the size and the painting, hence both updateGeometry and update.
    if (trailing == m_trailing)
        return;
    m_trailing = trailing;
    updateGeometry();
    update();
}

void MenuRow::setForceSelected(bool forceSelected)
{
    if (forceSelected == m_forceSelected)
        return;
    m_forceSelected = forceSelected;
    update();
}

bool MenuRow::isHighlighted() const
{
    // A disabled row never highlights, even when force-selected.
    return isEnabled() && (isHovered() || m_forceSelected);
}

QRectF MenuRow::highlightRect() const
{
    // For example, a 260 px row gives a highlight from x 6 to 254, 248 px wide.
    return QRectF(rect()).adjusted(MenuRow::outerInsetX, 0, -MenuRow::outerInsetX, 0);
}

QSizeF MenuRow::trailingSize() const
{
    switch (m_trailing.kind) {
    case RowTrailing::Kind::hotkey: {
        const QFontMetricsF fm(hotkeyFont());
        return {fm.horizontalAdvance(m_trailing.text), fm.height()};
    }
    case RowTrailing::Kind::submenu: return SystemSymbol::size(SystemSymbol::Name::chevronRight, kChevronSize);
    case RowTrailing::Kind::none: break;
    }
    // With no accessory the size is zero, so it adds nothing to the width or height.
    return {0, 0};
}

QSize MenuRow::sizeHint() const
{
    const QFontMetricsF fm(font());
    const QSizeF trailing = trailingSize();
    // For example, an 80 px label with a 30 px hint gives 2 × (6 + 10) + 80 + 16 + 30 = 158.
    const qreal w = 2 * (MenuRow::outerInsetX + MenuRow::innerInsetX) + fm.horizontalAdvance(text()) + MenuRow::minGap + trailing.width();
    const qreal h = 2 * MenuRow::innerInsetY + std::max(fm.height(), trailing.height());
    // Rounded up so that a fractional width never clips the text.
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

void MenuRow::changeEvent(QEvent *event)
{
    PanelRow::changeEvent(event);
    // The colours depend on being enabled, so a change of enabled state needs a repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
}

void MenuRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MenuRowColors c = colors();
    const QRectF highlight = highlightRect();
    // The transparent background of the plain and disabled looks is skipped rather than filled.
    if (c.background.alpha() > 0)
        painter.fillPath(ContinuousRoundedRect::path(highlight, MenuRow::cornerRadius), c.background);

    const QRectF inner = highlight.adjusted(MenuRow::innerInsetX, MenuRow::innerInsetY, -MenuRow::innerInsetX, -MenuRow::innerInsetY);
    painter.setFont(font());
    painter.setPen(c.label);
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text());

    const QSizeF trailing = trailingSize();
    // The accessory is right-aligned within the inner box and centred vertically on it.
    const QRectF trailingBox(inner.right() - trailing.width(), inner.center().y() - trailing.height() / 2.0, trailing.width(), trailing.height());
    switch (m_trailing.kind) {
    case RowTrailing::Kind::hotkey:
        painter.setFont(hotkeyFont());
        painter.setPen(c.trailing);
        painter.drawText(trailingBox.adjusted(0, 0, 1, 0), Qt::AlignRight | Qt::AlignVCenter, m_trailing.text);
        break;
    case RowTrailing::Kind::submenu:
        SystemSymbol::paint(painter, SystemSymbol::Name::chevronRight, trailingBox, kChevronSize, QFont::DemiBold, c.trailing);
        break;
    case RowTrailing::Kind::none:
        break;
    }
}
