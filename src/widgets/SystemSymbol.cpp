/*
 * Draws a fixed set of symbols with QPainter from lines, arcs and filled paths scaled by a point
 * size. size() gives each symbol's box as fractions of the point size; paint() centres that box in
 * the given rectangle, derives a pen width from the weight and draws in one colour. Outline
 * symbols are stroked inside an inset box; filled ones build a QPainterPath and cut holes by path
 * subtraction.
 */
#include "widgets/SystemSymbol.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
using Name = SystemSymbol::Name;

qreal strokeWidth(qreal p, QFont::Weight weight)
{
    qreal factor = 0.085;
    if (weight >= QFont::Bold)
        factor = 0.14;
    else if (weight >= QFont::DemiBold)
        factor = 0.12;
    else if (weight >= QFont::Medium)
        factor = 0.10;
    return std::max(1.0, p * factor);
}

// Exclamation mark (bar and dot) as a fill path, centred at `c`, `h` high.
QPainterPath exclamation(QPointF c, qreal h, qreal w)
{
    QPainterPath path;
    const qreal top = c.y() - h / 2.0;
    // The bar takes the top 62% of the height with fully rounded ends; the dot, of radius 0.6 w,
    // sits at the bottom, nudged up by 0.2.
    path.addRoundedRect(QRectF(c.x() - w / 2.0, top, w, h * 0.62), w / 2.0, w / 2.0);
    path.addEllipse(QPointF(c.x(), top + h - w / 2.0 - 0.2), w * 0.6, w * 0.6);
    return path;
}

QPainterPath tick(const QRectF &r)
{
    QPainterPath path;
    // Starts 55% down the left edge, dips to the bottom 36% across, and ends at the top-right
    // corner.
    path.moveTo(r.left(), r.top() + r.height() * 0.55);
    path.lineTo(r.left() + r.width() * 0.36, r.bottom());
    path.lineTo(r.right(), r.top());
    return path;
}
} // namespace

QSizeF SystemSymbol::size(Name name, qreal p)
{
    switch (name) {
    case Name::xmark: return {p * 0.72, p * 0.72};
    case Name::stopFill: return {p * 0.8, p * 0.8};
    case Name::arrowClockwise: return {p * 0.88, p * 0.98};
    case Name::exclamationmarkTriangleFill: return {p * 1.14, p * 1.0};
    case Name::checkmarkCircleFill:
    case Name::exclamationmarkCircleFill: return {p * 1.02, p * 1.02};
    case Name::docOnDoc: return {p * 0.95, p * 1.08};
    case Name::checkmark: return {p * 0.92, p * 0.82};
    case Name::chevronDown:
    case Name::chevronUp: return {p * 0.92, p * 0.54};
    case Name::chevronRight:
    case Name::chevronLeft: return {p * 0.54, p * 0.92};
    case Name::eye:
    case Name::eyeSlash: return {p * 1.2, p * 0.82};
    case Name::questionmark: return {p * 0.6, p * 0.95};
    case Name::tray: return {p * 1.1, p * 0.9};
    case Name::trash: return {p * 0.85, p * 1.0};
    case Name::arrowDownCircle: return {p * 1.02, p * 1.02};
    case Name::docText: return {p * 0.8, p * 1.0};
    case Name::arrowRight: return {p * 0.9, p * 0.78};
    case Name::keyFill: return {p * 0.7, p * 1.04};
    case Name::gearshapeFill: return {p * 1.0, p * 1.0};
    case Name::eyeFill:
    case Name::eyeSlashFill: return {p * 1.2, p * 0.8};
    case Name::lockFill: return {p * 0.78, p * 1.04};
    }
    // Any value outside the cases gets a p by p square.
    return {p, p};
}

void SystemSymbol::paint(QPainter &painter, Name name, const QRectF &box, qreal p, QFont::Weight weight, const QColor &color)
{
    const QSizeF s = size(name, p);
    // The symbol keeps its own size and is centred in `box`, never scaled to it; a smaller box
    // lets it draw past the edges.
    const QRectF r(box.center().x() - s.width() / 2.0, box.center().y() - s.height() / 2.0, s.width(), s.height());
    const qreal w = strokeWidth(p, weight);
    // Strokes stay inside the symbol's box.
    const QRectF inner = r.adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0);

    // The saved state is restored at the end, so the caller's pen, brush and hints come back
    // unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    switch (name) {
    case Name::xmark:
        painter.drawLine(inner.topLeft(), inner.bottomRight());
        painter.drawLine(inner.topRight(), inner.bottomLeft());
        break;
    case Name::stopFill:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(r, p * 0.14, p * 0.14);
        break;
    case Name::arrowClockwise: {
        // The circle fits the narrower of the width and the height less one stroke, and sits on
        // the bottom so the head has room above.
        const qreal radius = std::min(inner.width(), inner.height() - w) / 2.0;
        const QPointF c(inner.center().x(), inner.bottom() - radius);
        const QRectF circle(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
        QPainterPath arc;
        arc.arcMoveTo(circle, 70);
        // Qt angles run counterclockwise from three o'clock: from 70 degrees a 300 degree sweep
        // ends at 10, leaving a gap in the upper right.
        arc.arcTo(circle, 70, 300);
        painter.drawPath(arc);
        // Arrow head at the arc's start, pointing clockwise (to the right along the top).
        const QPointF tip(c.x() + radius * 0.55, c.y() - radius);
        // The head's two arms reach back 0.26 p, one up and one down from the tip.
        const qreal head = p * 0.26;
        QPainterPath arrow;
        arrow.moveTo(tip.x() - head, tip.y() - head);
        arrow.lineTo(tip);
        arrow.lineTo(tip.x() - head, tip.y() + head);
        painter.drawPath(arrow);
        break;
    }
    case Name::exclamationmarkTriangleFill: {
        QPainterPath triangle;
        const qreal k = p * 0.12; // rounded corners through a thick round-joined outline
        // Insetting by k and stroking with width 2k brings the outline back out to r, with round
        // joins for rounded corners; p 16 gives k 1.92.
        const QRectF t = r.adjusted(k, k, -k, -k);
        triangle.moveTo(t.center().x(), t.top());
        triangle.lineTo(t.right(), t.bottom());
        triangle.lineTo(t.left(), t.bottom());
        triangle.closeSubpath();
        QPainterPathStroker stroker;
        stroker.setWidth(2 * k);
        stroker.setJoinStyle(Qt::RoundJoin);
        // simplified() merges the triangle and its stroke into one outline before the mark is cut
        // out.
        QPainterPath shape = triangle.united(stroker.createStroke(triangle)).simplified();
        const QPointF mark(r.center().x(), r.top() + r.height() * 0.6);
        // The mark, half the height tall and centred 60% down, becomes a hole in the fill.
        shape = shape.subtracted(exclamation(mark, r.height() * 0.5, p * 0.12));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(shape);
        break;
    }
    case Name::checkmarkCircleFill:
    case Name::exclamationmarkCircleFill: {
        QPainterPath disc;
        disc.addEllipse(r);
        QPainterPath cut;
        if (name == Name::checkmarkCircleFill) {
            // The tick's box is 48% by 36% of the disc, centred; its stroke is cut from the disc,
            // so the tick shows as a hole.
            const QRectF tr(r.center().x() - r.width() * 0.24, r.center().y() - r.height() * 0.18, r.width() * 0.48, r.height() * 0.36);
            QPainterPathStroker stroker;
            stroker.setWidth(std::max(1.2, p * 0.12));
            stroker.setCapStyle(Qt::RoundCap);
            stroker.setJoinStyle(Qt::RoundJoin);
            cut = stroker.createStroke(tick(tr));
        } else {
            cut = exclamation(r.center(), r.height() * 0.52, p * 0.12);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(disc.subtracted(cut.simplified()));
        break;
    }
    case Name::docOnDoc: {
        // Each page is 72% by 76% of the inner box; the back one sits top right and the front one
        // bottom left, overlapping.
        const qreal dw = inner.width() * 0.72, dh = inner.height() * 0.76, rr = p * 0.12;
        const QRectF back(inner.right() - dw, inner.top(), dw, dh);
        const QRectF front(inner.left(), inner.bottom() - dh, dw, dh);
        QPainterPath backPath;
        backPath.addRoundedRect(back, rr, rr);
        QPainterPath frontArea;
        // The front's area grown by one stroke width is cut from the back outline, leaving a gap
        // where the back passes behind the front.
        frontArea.addRoundedRect(front.adjusted(-w, -w, w, w), rr, rr);
        painter.drawPath(backPath.subtracted(frontArea));
        painter.drawRoundedRect(front, rr, rr);
        break;
    }
    case Name::checkmark:
        painter.drawPath(tick(inner));
        break;
    case Name::chevronDown:
    case Name::chevronUp:
    case Name::chevronRight:
    case Name::chevronLeft: {
        QPainterPath chevron;
        if (name == Name::chevronLeft) {
            chevron.moveTo(inner.topRight());
            chevron.lineTo(inner.left(), inner.center().y());
            chevron.lineTo(inner.bottomRight());
        } else if (name == Name::chevronRight) {
            chevron.moveTo(inner.topLeft());
            chevron.lineTo(inner.right(), inner.center().y());
            chevron.lineTo(inner.bottomLeft());
        } else {
            // Down runs from the top corners to the bottom centre; up mirrors it.
            const qreal from = name == Name::chevronDown ? inner.top() : inner.bottom();
            const qreal to = name == Name::chevronDown ? inner.bottom() : inner.top();
            chevron.moveTo(inner.left(), from);
            chevron.lineTo(inner.center().x(), to);
            chevron.lineTo(inner.right(), from);
        }
        painter.drawPath(chevron);
        break;
    }
    case Name::docText: {
        const qreal fold = inner.width() * 0.35;
        QPainterPath page;
        page.moveTo(inner.left(), inner.top());
        page.lineTo(inner.right() - fold, inner.top());
        page.lineTo(inner.right(), inner.top() + fold);
        page.lineTo(inner.right(), inner.bottom());
        page.lineTo(inner.left(), inner.bottom());
        page.closeSubpath();
        painter.drawPath(page);
        const qreal x0 = inner.left() + inner.width() * 0.25, x1 = inner.right() - inner.width() * 0.25;
        for (int i = 0; i < 3; ++i) {
            // Three lines at 45%, 62% and 79% of the height, across the middle half of the width.
            const qreal y = inner.top() + inner.height() * (0.45 + 0.17 * i);
            painter.drawLine(QPointF(x0, y), QPointF(x1, y));
        }
        break;
    }
    case Name::arrowRight: {
        QPainterPath arrow;
        arrow.moveTo(inner.left(), inner.center().y());
        arrow.lineTo(inner.right(), inner.center().y());
        // Each arm reaches back half the inner height, so both meet the shaft at 45 degrees.
        arrow.moveTo(inner.right() - inner.height() / 2.0, inner.top());
        arrow.lineTo(inner.right(), inner.center().y());
        arrow.lineTo(inner.right() - inner.height() / 2.0, inner.bottom());
        painter.drawPath(arrow);
        break;
    }
    case Name::keyFill: {
        // A round bow with a hole on top, a shaft below it with two teeth to the right.
        const qreal bow = r.width() * 0.8;
        const qreal cx = r.center().x();
        QPainterPath key;
        key.addEllipse(QRectF(cx - bow / 2.0, r.top(), bow, bow));
        const qreal shaft = r.width() * 0.3;
        key.addRect(QRectF(cx - shaft / 2.0, r.top() + bow * 0.8, shaft, r.height() - bow * 0.8));
        const qreal tooth = r.height() * 0.1;
        // Both teeth start at the centre line and reach past the shaft to the right, one 20% to
        // 30% up from the bottom and one at the bottom.
        key.addRect(QRectF(cx, r.bottom() - r.height() * 0.3, shaft / 2.0 + r.width() * 0.26, tooth));
        key.addRect(QRectF(cx, r.bottom() - tooth, shaft / 2.0 + r.width() * 0.2, tooth));
        QPainterPath hole;
        hole.addEllipse(QPointF(cx, r.top() + bow * 0.34), bow * 0.16, bow * 0.16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // simplified() joins the overlapping ellipse and rectangles into one outline, so their
        // overlaps are not left empty by the path's default odd-even fill, before the hole 34%
        // down the bow is cut.
        painter.drawPath(key.simplified().subtracted(hole));
        break;
    }
    case Name::gearshapeFill: {
        const QPointF c = r.center();
        const qreal outer = r.width() / 2.0;
        QPainterPath gear;
        // The disc reaches 0.78 of the half-width; each of the eight teeth, one every 45 degrees,
        // spans radii 0.5 to 1.0 and is 0.32 wide, so it overlaps the disc.
        gear.addEllipse(c, outer * 0.78, outer * 0.78);
        for (int i = 0; i < 8; ++i) {
            QPainterPath tooth;
            tooth.addRect(QRectF(-outer * 0.16, -outer, outer * 0.32, outer * 0.5));
            QTransform t;
            t.translate(c.x(), c.y());
            t.rotate(45.0 * i);
            gear.addPath(t.map(tooth));
        }
        QPainterPath hole;
        hole.addEllipse(c, outer * 0.3, outer * 0.3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(gear.simplified().subtracted(hole));
        break;
    }
    case Name::eyeFill:
    case Name::eyeSlashFill: {
        QPainterPath eye;
        eye.moveTo(r.left(), r.center().y());
        // Control points 45% of the height beyond the box put each curve's midpoint halfway
        // between centre line and control point: (0.5 h - 0.45 h) / 2, 2.5% of the height inside
        // the box.
        eye.quadTo(r.center().x(), r.top() - r.height() * 0.45, r.right(), r.center().y());
        eye.quadTo(r.center().x(), r.bottom() + r.height() * 0.45, r.left(), r.center().y());
        QPainterPath iris;
        iris.addEllipse(r.center(), r.height() * 0.26, r.height() * 0.26);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        QPainterPath shape = eye.subtracted(iris);
        QPainterPath pupil;
        // The iris hole has radius 0.26 of the height and the pupil 0.14, leaving a ring of
        // background between them.
        pupil.addEllipse(r.center(), r.height() * 0.14, r.height() * 0.14);
        shape = shape.united(pupil);
        if (name == Name::eyeSlashFill) {
            QPainterPathStroker stroker;
            stroker.setWidth(w * 2.6);
            QPainterPath slash;
            slash.moveTo(r.left() + r.width() * 0.12, r.top() - r.height() * 0.05);
            slash.lineTo(r.right() - r.width() * 0.12, r.bottom() + r.height() * 0.05);
            // A band 2.6 stroke widths wide is cut away, then the slash is drawn one stroke wide
            // inside it, leaving a gap on each side.
            shape = shape.subtracted(stroker.createStroke(slash));
            painter.drawPath(shape);
            painter.setPen(QPen(color, w, Qt::SolidLine, Qt::RoundCap));
            painter.drawPath(slash);
        } else {
            painter.drawPath(shape);
        }
        break;
    }
    case Name::lockFill: {
        const qreal bodyTop = r.top() + r.height() * 0.45;
        // drawArc takes sixteenths of a degree: 0 to 180*16 is the upper half of an ellipse 60%
        // wide and 70% high, whose sides end about 35% of the height down, where the legs start.
        painter.drawArc(QRectF(r.left() + r.width() * 0.2, r.top() + w / 2.0, r.width() * 0.6, r.height() * 0.7), 0, 180 * 16);
        painter.drawLine(QPointF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.35), QPointF(r.left() + r.width() * 0.2, bodyTop));
        painter.drawLine(QPointF(r.right() - r.width() * 0.2, r.top() + r.height() * 0.35), QPointF(r.right() - r.width() * 0.2, bodyTop));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The body fills from 45% of the height to the bottom, meeting the legs' lower ends.
        painter.drawRoundedRect(QRectF(r.left(), bodyTop, r.width(), r.bottom() - bodyTop), p * 0.12, p * 0.12);
        break;
    }
    case Name::eye:
    case Name::eyeSlash: {
        QPainterPath lid;
        // Same lid curves as the filled eye, but on the inner box so the stroke stays inside.
        lid.moveTo(inner.left(), inner.center().y());
        lid.quadTo(inner.center().x(), inner.top() - inner.height() * 0.45, inner.right(), inner.center().y());
        lid.quadTo(inner.center().x(), inner.bottom() + inner.height() * 0.45, inner.left(), inner.center().y());
        painter.drawPath(lid);
        const qreal pupil = inner.height() * 0.22;
        painter.setBrush(color);
        painter.drawEllipse(inner.center(), pupil, pupil);
        if (name == Name::eyeSlash)
            painter.drawLine(QPointF(inner.left() + inner.width() * 0.12, r.top()), QPointF(inner.right() - inner.width() * 0.12, r.bottom()));
        break;
    }
    case Name::questionmark: {
        QPainterPath hook;
        const qreal radius = inner.width() / 2.0;
        const QRectF arc(inner.left(), inner.top(), inner.width(), 2 * radius);
        // A square arc box as wide as the symbol; from 160 degrees a -250 degree sweep runs
        // clockwise over the top to the bottom of the circle, then the stem drops to 68% of the
        // height.
        hook.arcMoveTo(arc, 160);
        hook.arcTo(arc, 160, -250);
        hook.lineTo(inner.center().x(), inner.top() + inner.height() * 0.68);
        painter.drawPath(hook);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(inner.center().x(), inner.bottom() - w * 0.2), w * 0.75, w * 0.75);
        break;
    }
    case Name::tray: {
        QPainterPath outline;
        // The top edge is inset 15% on each side and slants out to the sides at the shelf, 55%
        // down.
        const qreal shelf = inner.top() + inner.height() * 0.55;
        outline.moveTo(inner.left() + inner.width() * 0.15, inner.top());
        outline.lineTo(inner.right() - inner.width() * 0.15, inner.top());
        outline.lineTo(inner.right(), shelf);
        outline.lineTo(inner.right(), inner.bottom());
        outline.lineTo(inner.left(), inner.bottom());
        outline.lineTo(inner.left(), shelf);
        outline.closeSubpath();
        painter.drawPath(outline);
        QPainterPath notch;
        notch.moveTo(inner.left(), shelf);
        notch.lineTo(inner.left() + inner.width() * 0.3, shelf);
        // The opening dips 18% of the height, sloping in from 30% to 38% of the width on each
        // side.
        notch.lineTo(inner.left() + inner.width() * 0.38, shelf + inner.height() * 0.18);
        notch.lineTo(inner.right() - inner.width() * 0.38, shelf + inner.height() * 0.18);
        notch.lineTo(inner.right() - inner.width() * 0.3, shelf);
        notch.lineTo(inner.right(), shelf);
        painter.drawPath(notch);
        break;
    }
    case Name::trash: {
        // The lid line sits 18% down; the handle above it spans 36% of the width.
        const qreal lidY = inner.top() + inner.height() * 0.18;
        painter.drawLine(QPointF(inner.left(), lidY), QPointF(inner.right(), lidY));
        painter.drawLine(QPointF(inner.center().x() - inner.width() * 0.18, inner.top()),
                         QPointF(inner.center().x() + inner.width() * 0.18, inner.top()));
        QPainterPath can;
        can.moveTo(inner.left() + inner.width() * 0.12, lidY);
        can.lineTo(inner.left() + inner.width() * 0.2, inner.bottom());
        can.lineTo(inner.right() - inner.width() * 0.2, inner.bottom());
        can.lineTo(inner.right() - inner.width() * 0.12, lidY);
        painter.drawPath(can);
        break;
    }
    case Name::arrowDownCircle: {
        painter.drawEllipse(inner);
        const QPointF c = inner.center();
        // The shaft runs 28% of the height above and below the centre; the head's arms spread 0.8
        // of that to each side and rise 0.8 of it back from the tip.
        const qreal h = inner.height() * 0.28;
        painter.drawLine(QPointF(c.x(), c.y() - h), QPointF(c.x(), c.y() + h));
        QPainterPath head;
        head.moveTo(c.x() - h * 0.8, c.y() + h * 0.2);
        head.lineTo(c.x(), c.y() + h);
        head.lineTo(c.x() + h * 0.8, c.y() + h * 0.2);
        painter.drawPath(head);
        break;
    }
    }
    painter.restore();
}
