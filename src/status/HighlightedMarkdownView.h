#pragma once

#include <QTextEdit>

// The generated prompt as read-only, selectable monospaced text, with its heading markers in
// white bold and its list numbers in amber (see MarkdownHighlighting). It scrolls itself; the text
// sits inside the given padding.
class HighlightedMarkdownView : public QTextEdit
{
    Q_OBJECT
public:
    explicit HighlightedMarkdownView(const QString &markdown, QWidget *parent = nullptr);

    void setMarkdownText(const QString &markdown);
    QString markdownText() const { return m_markdown; }
    void setPadding(qreal horizontal, qreal vertical);

private:
    void rebuild();

    QString m_markdown;
    qreal m_paddingX = 0;
    qreal m_paddingY = 0;
};
