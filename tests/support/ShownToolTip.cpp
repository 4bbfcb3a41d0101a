/*
 * Opens a widget's tooltip by sending it a ToolTip help event, then finds the tooltip as the
 * visible top-level QTipLabel. Each public call hides the tooltip again, so the next call starts
 * clean.
 */
#include "support/ShownToolTip.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace ShownToolTip {
namespace {
// Rests the pointer at `at` until the tooltip shows; the tooltip's label, null when none shows.
QLabel *shownTip(QWidget *widget, const QPoint &at)
{
    // Hides any earlier tooltip so a stale label is not mistaken for this one.
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    // QTipLabel is the QLabel subclass Qt uses for tooltips, so the cast succeeds.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible())
            return qobject_cast<QLabel *>(window);
    }
    return nullptr;
}
} // namespace

QImage at(QWidget *widget, const QPoint &at)
{
    QImage picture;
    if (QLabel *tip = shownTip(widget, at))
        picture = tip->grab().toImage();
    QToolTip::hideText();
    return picture;
}

QString textAt(QWidget *widget, const QPoint &at)
{
    QString text;
    if (QLabel *tip = shownTip(widget, at)) {
        // Decides rich text the way QLabel does: explicit RichText, or AutoText that looks like
        // markup. Rendering through QTextDocument turns "<b>Mic</b> off" into "Mic off".
        const bool rich = tip->textFormat() == Qt::RichText || (tip->textFormat() == Qt::AutoText && Qt::mightBeRichText(tip->text()));
        QTextDocument document;
        if (rich)
            document.setHtml(tip->text());
        else
            document.setPlainText(tip->text());
        text = document.toPlainText();
    }
    QToolTip::hideText();
    return text;
}

Look lookOf(const QImage &tip)
{
    const int middle = tip.height() / 2;
    // Column 0 is the outline and column 2 lies inside it. Both are taken on the middle row, for
    // example row 15 of a 30-pixel-tall tip.
    return {tip.pixelColor(0, middle), tip.pixelColor(2, middle)};
}
} // namespace ShownToolTip
