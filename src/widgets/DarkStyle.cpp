#include "widgets/DarkStyle.h"

#include "widgets/ContinuousRoundedRect.h"
#include "widgets/Palette.h"

#include <QPainter>
#include <qdrawutil.h>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <climits>

namespace {
constexpr int kThumbThickness = 6;
constexpr int kEndInset = 2; // the thumb stops short of the bar's ends
constexpr int kThumbMinLength = 24;
constexpr int kSeparatorHeight = 9; // the line with air above and below it

bool isPlainSeparator(const QStyleOption *option)
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    return item && item->menuItemType == QStyleOptionMenuItem::Separator && item->text.isEmpty();
}

// The length the thumb travels in: the bar's long side less its inset ends.
QRect scrollTrack(const QStyleOptionSlider &bar)
{
    return bar.orientation == Qt::Horizontal ? bar.rect.adjusted(kEndInset, 0, -kEndInset, 0)
                                             : bar.rect.adjusted(0, kEndInset, 0, -kEndInset);
}
} // namespace

DarkStyle::DarkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int DarkStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return kScrollBarExtent;
    case PM_ScrollBarSliderMin:
        return kThumbMinLength;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect DarkStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect track = scrollTrack(*bar);
    const int trackLength = horizontal ? track.width() : track.height();
    int thumbLength = trackLength;
    if (bar->maximum != bar->minimum) {
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        thumbLength = int(qint64(bar->pageStep) * trackLength / (range + bar->pageStep));
        if (thumbLength < kThumbMinLength || range > INT_MAX / 2)
            thumbLength = kThumbMinLength;
        thumbLength = std::min(thumbLength, trackLength);
    }
    const int thumbStart = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, trackLength - thumbLength, bar->upsideDown);
    // Positions along the bar, from `from` for `length`.
    const auto along = [&](int from, int length) {
        return horizontal ? QRect(track.left() + from, bar->rect.top(), length, bar->rect.height())
                          : QRect(bar->rect.left(), track.top() + from, bar->rect.width(), length);
    };
    QRect rect;
    switch (subControl) {
    case SC_ScrollBarGroove: // where the thumb travels (dragging maps positions through it)
        rect = track;
        break;
    case SC_ScrollBarSlider:
        rect = along(thumbStart, thumbLength);
        break;
    case SC_ScrollBarSubPage:
        rect = along(0, thumbStart);
        break;
    case SC_ScrollBarAddPage:
        rect = along(thumbStart + thumbLength, trackLength - thumbStart - thumbLength);
        break;
    default: // no arrow buttons
        return {};
    }
    return visualRect(bar->direction, bar->rect, rect);
}

void DarkStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum == bar->minimum)
        return; // nothing to scroll: no thumb
    // A clear track; the thumb a rounded bar in the middle of the bar's thickness, brighter under
    // the pointer or while dragged.
    const QRect thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const qreal across = (kScrollBarExtent - kThumbThickness) / 2.0;
    const QRectF shape = horizontal ? QRectF(thumb).adjusted(0, across, 0, -across) : QRectF(thumb).adjusted(across, 0, -across, 0);
    const bool active = bar->activeSubControls.testFlag(SC_ScrollBarSlider)
                        && (bar->state.testFlag(State_MouseOver) || bar->state.testFlag(State_Sunken));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(ContinuousRoundedRect::path(shape, kThumbThickness / 2.0), Palette::withOpacity(Palette::white(), active ? 0.4 : 0.25));
    painter->restore();
}

QSize DarkStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem && isPlainSeparator(option))
        result.setHeight(kSeparatorHeight); // the stock one is 2 px: its line touched the rows
    return result;
}

void DarkStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (element == CE_Splitter) {
        // A hairline along the middle of the handle, where the columns meet.
        const QRect r = option->rect;
        const bool horizontal = option->state.testFlag(State_Horizontal); // side-by-side columns
        const QRect line = horizontal ? QRect(r.center().x(), r.top(), 1, r.height()) : QRect(r.left(), r.center().y(), r.width(), 1);
        painter->fillRect(line, Palette::hairline());
        return;
    }
    if (element == CE_MenuItem && isPlainSeparator(option)) {
        // The stock separator is a shade darker than the pop-up: on black-ish it can't be seen.
        constexpr int margin = 5;
        const QRect r = option->rect;
        painter->fillRect(QRect(r.left() + margin, r.center().y(), r.width() - 2 * margin, 1), Palette::withOpacity(Palette::white(), 0.14));
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void DarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (element == PE_PanelTipLabel) {
        // The stock frame takes the tip's text colour: a bright box around a dark tip.
        qDrawPlainRect(painter, option->rect, option->palette.color(QPalette::Light), 1, &option->palette.toolTipBase());
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
