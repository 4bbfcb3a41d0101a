/*
 * Wraps the text with a QTextLayout at a given width, keeps at most m_maxLines lines, and elides
 * the last kept line when text remains after it. visibleLines is shared by heightForWidth and
 * paintEvent, so the height reported to the layout matches what is drawn. When the whole text fits
 * on two or more lines, BalancedWrap picks a narrower width that keeps the same line count, and
 * the text is wrapped again at that width.
 */
#include "widgets/ElidedText.h"

#include "widgets/BalancedWrap.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

ElidedText::ElidedText(const QString &text, const QFont &font, const QColor &color, int maxLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color), m_maxLines(maxLines)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With height-for-width on, the layout asks heightForWidth once it knows the width, so the
    // widget's height grows by whole lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ElidedText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // A new text can change the number of lines, so the layout must ask for the height again.
    updateGeometry();
    update();
}

QList<std::pair<int, int>> ElidedText::wrap(int width) const
{
    QList<std::pair<int, int>> lines;
    QTextLayout layout(m_text, font());
    QTextOption option;
    // A word with no break point is split anywhere rather than running past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return lines;
}

int ElidedText::widestWord() const
{
    // Narrower than that, the widest word would be broken to keep the count of lines.
    const QFontMetricsF metrics(font());
    // Starting at 1 keeps the result positive for an empty or all-space text.
    qreal widest = 1;
    for (const QString &word : m_text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return static_cast<int>(std::ceil(widest));
}

QStringList ElidedText::visibleLines(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    QList<std::pair<int, int>> wrapped = wrap(width);
    // Balanced only when the whole text shows: an elided one fills its lines.
    if (wrapped.size() > 1 && wrapped.size() <= m_maxLines)
        wrapped = wrap(BalancedWrap::width(width, widestWord(), [this](int w) { return int(wrap(w).size()); }));
    for (qsizetype n = 0; n < std::min<qsizetype>(wrapped.size(), m_maxLines); ++n) {
        const auto [start, length] = wrapped[n];
        if (n == m_maxLines - 1 && start + length < m_text.size())
            lines.append(QFontMetricsF(font()).elidedText(m_text.mid(start).simplified(), Qt::ElideRight, width));
        else
            lines.append(m_text.mid(start, length).trimmed());
    }
    return lines;
}

int ElidedText::heightForWidth(int width) const
{
    // An empty text still reserves one line, so the widget never collapses to zero height.
    const qsizetype lines = std::max<qsizetype>(1, visibleLines(width).size());
    return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * qreal(lines)));
}

QSize ElidedText::sizeHint() const
{
    const QFontMetricsF fm(font());
    // The preferred size is the whole text on one line; the layout narrows it, and heightForWidth
    // supplies the taller height.
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(m_text))), static_cast<int>(std::ceil(fm.lineSpacing()))};
}

QSize ElidedText::minimumSizeHint() const
{
    const QFontMetricsF fm(font());
    // About four average characters wide, so the text can shrink to little more than an ellipsis.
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
    // The lines are centred vertically when the widget is taller than they need.
    qreal y = (height() - total) / 2.0;
    for (const QString &line : lines) {
        painter.drawText(QRectF(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}
