#pragma once

#include "widgets/ShownText.h"

#include <QTextEdit>

// The generated prompt as read-only, selectable monospaced text, with its heading markers in
// white bold and its list numbers in amber (see MarkdownHighlighting). It scrolls itself; the text
// sits inside the given padding.
// A long prompt is shown a part at a time: laying out a text takes time and memory in proportion
// to its length (and a line that cannot wrap at a space far more), so the first part is shown and
// showMore() adds the next. A part ends at a line end when it has one; a line longer than a part
// continues on a line of its own. Direction controls in the prompt are shown as their codes, not
// applied (Text::directionControlsShown); what is copied, by the Copy button or from a selection,
// is the prompt's own text.
class HighlightedMarkdownView : public QTextEdit
{
    Q_OBJECT
public:
    static constexpr qsizetype kPartLength = 20000; // characters

    explicit HighlightedMarkdownView(const QString &markdown, QWidget *parent = nullptr);

    void setMarkdownText(const QString &markdown);
    QString markdownText() const { return m_markdown; }
    void setPadding(qreal horizontal, qreal vertical);

    // How much of the prompt is shown, in characters of the prompt; all of it unless it is long.
    qsizetype shownLength() const { return m_shown; }
    bool hasMore() const { return m_shown < m_markdown.size(); }
    void showMore();

protected:
    QMimeData *createMimeDataFromSelection() const override;

private:
    void rebuild();
    void applyPadding();

    QString m_markdown;
    ShownText m_shownText;
    qsizetype m_shown = 0;
    qreal m_paddingX = 0;
    qreal m_paddingY = 0;
};
