/*
 * Makes a whole row one button. The text block and the chevron pass mouse events through, so every
 * click lands on the button. A flag set on enter and cleared on leave drives the faint hover tint,
 * and the focus ring is painted inside the row's edges. Return clicks the row, and other keys go
 * to the base button.
 */
#include "settings/SettingsNavigationRow.h"

#include "settings/SettingsRowText.h"
#include "widgets/FlexibleSpace.h"
#include "widgets/FocusRing.h"
#include "widgets/KeyboardActivation.h"
#include "widgets/Palette.h"
#include "widgets/SymbolView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

SettingsNavigationRow::SettingsNavigationRow(const QString &label, const QString &description, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tab focus only, so a mouse click does not move the focus to the row.
    setFocusPolicy(Qt::TabFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(16);
    layout->addWidget(SettingsRowText::make(label, description, this), 1);
    FlexibleSpace::add(layout, 12);
    auto *chevron = new SymbolView(SystemSymbol::Name::chevronRight, 11, QFont::DemiBold, Palette::textTertiary(), this);
    // Lets clicks on the chevron reach the row rather than stop at the symbol.
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(chevron, 0, Qt::AlignVCenter);
}

// The hints come from the layout: the text block's size plus the 20 px side margins and 14 px top
// and bottom margins.
QSize SettingsNavigationRow::sizeHint() const { return layout()->sizeHint(); }
QSize SettingsNavigationRow::minimumSizeHint() const { return layout()->minimumSize(); }

void SettingsNavigationRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_hovered)
        painter.fillRect(rect(), Palette::withOpacity(Palette::white(), 0.03));
    if (FocusRing::shows(this))
        FocusRing::paint(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 8);
}

void SettingsNavigationRow::keyPressEvent(QKeyEvent *event)
{
    // Return clicks here; any other key, Space included, goes to QAbstractButton.
    if (KeyboardActivation::isReturn(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SettingsNavigationRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    // The flag is set and a repaint queued before the base handler runs.
    QAbstractButton::enterEvent(event);
}

void SettingsNavigationRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
