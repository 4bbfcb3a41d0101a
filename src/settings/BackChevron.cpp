/*
 * Paints a small chevron-left button sized from the symbol at 13 plus 6 of padding on each side;
 * enter and leave events keep m_hovered, which switches a faint rounded backdrop and a brighter
 * symbol colour, and Return clicks it.
 */
#include "settings/BackChevron.h"

#include "widgets/ContinuousRoundedRect.h"
#include "widgets/FocusRing.h"
#include "widgets/KeyboardActivation.h"
#include "widgets/Palette.h"
#include "widgets/SystemSymbol.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr qreal kSymbolSize = 13;
constexpr qreal kPadding = 6;
constexpr qreal kRadius = 6;
} // namespace

BackChevron::BackChevron(QWidget *parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab focus only, so a mouse press does not take the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize BackChevron::sizeHint() const
{
    const QSizeF s = SystemSymbol::size(SystemSymbol::Name::chevronLeft, kSymbolSize);
    // Sizes are rounded up: a symbol of 8.4 by 13.2 gives ceil(20.4) = 21 by ceil(25.2) = 26.
    return {int(std::ceil(s.width() + 2 * kPadding)), int(std::ceil(s.height() + 2 * kPadding))};
}

void BackChevron::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_hovered)
        painter.fillPath(ContinuousRoundedRect::path(box, kRadius), Palette::withOpacity(Palette::white(), 0.06));
    SystemSymbol::paint(painter, SystemSymbol::Name::chevronLeft, box, kSymbolSize, QFont::DemiBold,
                        m_hovered ? Palette::textPrimary() : Palette::textSecondary());
    if (FocusRing::shows(this))
        FocusRing::paint(painter, box, kRadius);
}

void BackChevron::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BackChevron::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BackChevron::keyPressEvent(QKeyEvent *event)
{
    // Return is handled here; every other key, Space included, goes to QAbstractButton.
    if (KeyboardActivation::isReturn(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
