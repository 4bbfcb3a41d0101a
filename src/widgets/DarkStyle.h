#pragma once

#include <QProxyStyle>

// Fusion, with the few stock parts that clash with the dark rounded look drawn our way: thin
// rounded scroll bars without arrow buttons over a clear track, a splitter that is a hairline
// rather than a dotted grip, menu separators that can be seen on the dark pop-ups, and tooltips
// outlined in a dark frame tone rather than their bright text colour.
class DarkStyle : public QProxyStyle
{
    Q_OBJECT
public:
    DarkStyle();

    // The scroll bar's full thickness; the rounded thumb is drawn inside it.
    static constexpr int kScrollBarExtent = 10;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget = nullptr) const override;
};
