/*
 * Draws a row of key caps, or a centred None text when there is no list of keys, and reports a
 * fixed size that fits what it draws. capRects lays the caps out left to right, each as wide as
 * HotkeyKeys::capWidth gives and kSpacing apart. Both sizeHint and paintEvent use it, so the size
 * and the drawing agree. The warning and focus-ring flags repaint only when they change.
 */
#include "widgets/IdleKeycapDisplay.h"

#include "widgets/ContinuousRoundedRect.h"
#include "widgets/FocusRing.h"
#include "widgets/HotkeyKeys.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
const QFont &capFont()
{
    // Built once on first use and shared by every instance.
    static const QFont font = UiFont::system(IdleKeycapDisplay::kCapFontSize, QFont::DemiBold);
    return font;
}
const QFont &noneFont()
{
    static const QFont font = UiFont::system(IdleKeycapDisplay::kNoneFontSize);
    return font;
}
constexpr qreal kNoneInsetX = 8;
constexpr qreal kNoneInsetY = 4;
} // namespace

IdleKeycapDisplay::IdleKeycapDisplay(std::optional<QStringList> keys, QWidget *parent)
    : QWidget(parent), m_keys(std::move(keys))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IdleKeycapDisplay::setWarning(bool warning)
{
    if (m_warning == warning)
        return;
    m_warning = warning;
    update();
}

void IdleKeycapDisplay::setFocusRing(bool shown)
{
    if (m_focusRing == shown)
        return;
    m_focusRing = shown;
    update();
}

QList<QRectF> IdleKeycapDisplay::capRects() const
{
    QList<QRectF> rects;
    if (!m_keys)
        return rects;
    const QFontMetricsF metrics(capFont());
    qreal x = 0;
    for (const QString &key : *m_keys) {
        const qreal width = HotkeyKeys::capWidth(metrics.horizontalAdvance(key), key.size());
        rects << QRectF(x, 0, width, kCapHeight);
        x += width + kSpacing;
    }
    return rects;
}

QSize IdleKeycapDisplay::sizeHint() const
{
    if (!m_keys) {
        const QFontMetricsF metrics(noneFont());
        // The None size is the text plus an inset on each side, with one more pixel of width added
        // after rounding.
        return QSizeF(metrics.horizontalAdvance(noneText) + 2 * kNoneInsetX, metrics.height() + 2 * kNoneInsetY)
            .toSize()
            .grownBy({0, 0, 1, 0});
    }
    const QList<QRectF> rects = capRects();
    // The width ends at the last cap's right edge, rounded up, with no trailing spacing.
    return QSize(int(std::ceil(rects.last().right())), int(kCapHeight));
}

void IdleKeycapDisplay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_keys) {
        painter.setFont(noneFont());
        painter.setPen(Palette::textTertiary());
        painter.drawText(QRectF(rect()), Qt::AlignCenter, noneText);
        if (m_focusRing)
            FocusRing::paint(painter, QRectF(rect()), 6);
        return;
    }
    const QList<QRectF> rects = capRects();
    painter.setFont(capFont());
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QPainterPath shape = ContinuousRoundedRect::path(rects[i], kCapRadius);
        painter.fillPath(shape, Palette::surface());
        // A 0.5 line inside the edge.
        const QPainterPath edge = ContinuousRoundedRect::path(rects[i].adjusted(0.25, 0.25, -0.25, -0.25), kCapRadius - 0.25);
        // A warning thickens the line to 1 and turns it amber.
        painter.strokePath(edge, QPen(m_warning ? Palette::amber() : Palette::hairline(), m_warning ? 1.0 : 0.5));
        painter.setPen(Palette::textPrimary());
        painter.drawText(rects[i], Qt::AlignCenter, m_keys->at(i));
    }
    if (m_focusRing)
        FocusRing::paint(painter, rects.first().united(rects.last()), kCapRadius);
}
