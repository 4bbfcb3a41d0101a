/*
 * Paints text wrapped into at most maxLines lines, the last ending in an ellipsis when text is
 * left over. heightForWidth and paintEvent both build their lines through visibleLines, so the
 * height a layout grants matches the lines drawn. Mouse events pass through to the widget beneath.
 */
#include "status/ElidedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

ElidedText::ElidedText(const QString &text, const QFont &font, const QColor &color, int maxLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color), m_maxLines(maxLines)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ElidedText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QStringList ElidedText::visibleLines(int width) const
{
    QStringList lines;
    // Empty text or no width gives no lines; heightForWidth still reserves one line's height.
    if (m_text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(m_text, font());
    QTextOption option;
    // A word longer than the width is broken inside the word rather than overflowing.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int n = 0; n < m_maxLines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const int start = line.textStart();
        const bool last = n == m_maxLines - 1;
        const bool more = start + line.textLength() < m_text.size();
        // On the last allowed line, when text remains, everything from this line's start is
        // collapsed to single spaces and elided to the width. For example, with maxLines 2 and a
        // third line of text, the second line shows its own text followed by the elided remainder.
        if (last && more) {
            const QString rest = m_text.mid(start).simplified();
            lines.append(QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width));
        } else {
            // Trimmed so the space where the line wrapped does not count as trailing text.
            lines.append(m_text.mid(start, line.textLength()).trimmed());
        }
    }
    layout.endLayout();
    return lines;
}

int ElidedText::heightForWidth(int width) const
{
    const qsizetype lines = std::max<qsizetype>(1, visibleLines(width).size());
    // With 3 lines at a line spacing of 17.5 the height is ceil(52.5) = 53.
    return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * qreal(lines)));
}

QSize ElidedText::sizeHint() const
{
    const QFontMetricsF fm(font());
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(m_text))), static_cast<int>(std::ceil(fm.lineSpacing()))};
}

QSize ElidedText::minimumSizeHint() const
{
    const QFontMetricsF fm(font());
    // Down to about four average characters wide; narrower text wraps or elides.
    return {static_cast<int>(std::ceil(fm.averageCharWidth() * 4)), static_cast<int>(std::ceil(fm.lineSpacing()))};
}

void ElidedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color);
    const QFontMetricsF fm(font());
    const QStringList lines = visibleLines(width());
    const qreal total = fm.lineSpacing() * qreal(lines.size());
    // The lines are centred vertically in whatever height the layout gives.
    qreal y = (height() - total) / 2.0;
    for (const QString &line : lines) {
        painter.drawText(QRectF(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}
