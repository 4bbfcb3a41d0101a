#include "support/ShownToolTip.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace ShownToolTip {
QImage at(QWidget *widget, const QPoint &at)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    QImage picture;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible())
            picture = window->grab().toImage();
    }
    QToolTip::hideText();
    return picture;
}

Look lookOf(const QImage &tip)
{
    const int middle = tip.height() / 2;
    return {tip.pixelColor(0, middle), tip.pixelColor(2, middle)};
}
} // namespace ShownToolTip
