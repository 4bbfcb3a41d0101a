/*
 * Rebuilds a label's text in a QTextDocument with the label's font, no document margin and word
 * wrap at the label's contents width, then reads each laid-out line back. loneWords, cutOff and
 * unbalanced walk every QLabel and ElidedText under a root and skip the ones not shown there. Each
 * returns one string per finding, so an empty list means nothing was found.
 */
#include "support/WrappedLines.h"

#include "widgets/ElidedText.h"
#include "widgets/LineBalancer.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace WrappedLines {
QStringList of(const QLabel &label)
{
    QTextDocument document;
    document.setDefaultFont(label.font());
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    // Matches the label's own choice: RichText, or AutoText that Qt::mightBeRichText takes for
    // markup, is read as HTML. Anything else is read as plain text.
    const bool rich = label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (rich)
        document.setHtml(label.text());
    else
        document.setPlainText(label.text());
    document.setTextWidth(label.contentsRect().width());
    document.documentLayout()->documentSize(); // lays it out
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Each line is cut out of its block by start and length and then trimmed, so the space
            // the wrap broke at does not trail the line.
            lines << block.text().mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    return lines;
}

namespace {
// Whether `widget` shows under `root` (or is `root`).
bool shown(const QWidget &widget, const QWidget &root)
{
    // For a descendant, visibility is judged relative to root, so it counts when it would show
    // once root is shown, even while root itself is hidden.
    return &widget == &root ? widget.isVisible() : widget.isVisibleTo(&root);
}

void addLoneWords(QStringList &found, const QString &text, const QStringList &lines)
{
    // Starts at the second line, since a lone word needs a line above it. Example: lines {"Try
    // again", "later."} give "<text> | later.": the line has no space and 6 letters.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines[i].contains(QLatin1Char(' ')) && lines[i].size() <= 8)
            found << text + QStringLiteral(" | ") + lines[i];
    }
}
} // namespace

QStringList loneWords(const QWidget &root)
{
    QStringList found;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (label->wordWrap() && shown(*label, root))
            addLoneWords(found, label->text(), of(*label));
    }
    // A title reports its own lines at its current width, not through of().
    for (const ElidedText *title : root.findChildren<ElidedText *>()) {
        if (shown(*title, root))
            addLoneWords(found, title->text(), title->visibleLines(title->width()));
    }
    return found;
}

QStringList cutOff(const QWidget &root)
{
    QStringList found;
    // Example: a label 40 high that needs 54 at width 300 adds "<name> \"<text>\": 40 of 54 px at
    // 300". The name falls back to the class name when objectName is empty, and the text is cut to
    // 80 characters.
    const auto check = [&found](const QWidget &widget, const QString &text, int needed) {
        if (widget.height() < needed)
            found << QStringLiteral("%1 \"%2\": %3 of %4 px at %5")
                         .arg(widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName(),
                              text.left(80))
                         .arg(widget.height())
                         .arg(needed)
                         .arg(widget.width());
    };
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        // QLabel's own measure (a subclass may widen it): the height of the lines it lays out in its
        // contents rect, wrapped or not.
        if (shown(*label, root) && !label->text().isEmpty())
            check(*label, label->text(), label->QLabel::heightForWidth(label->width()));
    }
    for (const ElidedText *title : root.findChildren<ElidedText *>()) {
        if (shown(*title, root) && !title->text().isEmpty())
            check(*title, title->text(), title->heightForWidth(title->width()));
    }
    return found;
}

QStringList unbalanced(const QWidget &root)
{
    QStringList found;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        // A shown word-wrapped label counts as unbalanced when LineBalancer::find gives nothing
        // for it.
        if (label->wordWrap() && shown(*label, root) && !LineBalancer::find(*label))
            found << label->text();
    }
    return found;
}
} // namespace WrappedLines
