#include "support/WheelTurn.h"

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace WheelTurn {
void down(QWidget *widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent turn(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // Handed to the application as the window hands on one from the display: sendEvent() would
    // mark it as the program's own, which Qt gives to the receiver alone.
    QSpontaneKeyEvent::setSpontaneous(&turn);
    qApp->notify(widget, &turn);
}
} // namespace WheelTurn
