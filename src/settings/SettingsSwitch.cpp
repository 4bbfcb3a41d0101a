/*
 * Draws a checkable button as a rounded track, green when checked, with a white knob at the left
 * end when off and the right end when on, and makes Return click it as the base class does for
 * Space.
 */
#include "settings/SettingsSwitch.h"

#include "widgets/FocusRing.h"
#include "widgets/KeyboardActivation.h"
#include "widgets/Palette.h"

#include <QKeyEvent>

#include <QPainter>

SettingsSwitch::SettingsSwitch(const QString &accessibleName, QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab only: a mouse click flips the switch without taking the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
}

void SettingsSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? Palette::green() : Palette::withOpacity(Palette::white(), 0.16));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 4;
    // The knob is inset 2 from the track on every side; at the 38×22 hint the track is 36×20 from
    // x 1, so the 16-wide knob sits at x 3 off and 37 − 2 − 16 = 19 on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Palette::white());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (FocusRing::shows(this))
        FocusRing::paint(painter, QRectF(rect()), height() / 2.0);
}

void SettingsSwitch::keyPressEvent(QKeyEvent *event)
{
    // Return is taken here; every other key, Space included, goes to QAbstractButton.
    if (KeyboardActivation::isReturn(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
