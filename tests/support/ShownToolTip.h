#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

class QWidget;

// A tooltip as the user meets it: the pointer rests at `at` (in the widget) until the widget shows
// its tooltip. The picture of the tooltip shown; null when none shows.
namespace ShownToolTip {
QImage at(QWidget *widget, const QPoint &at);
// The text that tooltip shows, as the reader sees it (rich text rendered to its plain words);
// null when none shows.
QString textAt(QWidget *widget, const QPoint &at);
// The outline's colour (its left edge, halfway down) and the colour just inside it.
struct Look
{
    QColor outline;
    QColor ground;
};
Look lookOf(const QImage &tip);
} // namespace ShownToolTip
