/*
 * Paints the area selector overlay from an AreaSelectorState that it only reads: each changed
 * signal schedules a repaint, and each paint rebuilds the whole picture from the state. The layers
 * go back to front: the background pixmap, the dimming with the selection or window cut out, the
 * border and handles, the hint bar at the top, then the action bar and microphone menu. These last
 * two take their rectangles from ActionBarGeometry, so they line up with where the controller
 * hit-tests. The view takes no mouse input itself.
 */
#include "selector/AreaSelectorView.h"

#include "common/Text.h"
#include "selector/ActionBarGeometry.h"
#include "selector/AreaSelectorState.h"
#include "widgets/ContinuousRoundedRect.h"
#include "widgets/Palette.h"
#include "widgets/SystemSymbol.h"
#include "widgets/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {
// Side of each square drag handle, which is centred on its corner or edge point.
constexpr qreal handleSize = 8;
constexpr qreal borderWidth = 1.5;
constexpr qreal hintBarHeight = 50;
constexpr qreal hintBarTopGap = 24;
constexpr qreal hintBarPadding = 16;
constexpr qreal hintBarSpacing = 8;

QColor black(qreal opacity) { return QColor::fromRgbF(0, 0, 0, float(opacity)); }
QColor white(qreal opacity) { return Palette::withOpacity(Palette::white(), opacity); }
// The regular material of the bars and the menu: a dark, nearly opaque fill.
QColor material() { return Palette::withOpacity(Palette::surface(), 0.92); }

// A border of `width` drawn inside the edge of `path`'s shape `rect`.
void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, qreal width, const QColor &color)
{
    // Insetting by half the width keeps the whole stroke inside rect; the radius shrinks by the
    // same amount so the inner curve follows the outer one.
    const QRectF inner = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.strokePath(ContinuousRoundedRect::path(inner, std::max(0.0, radius - width / 2)), QPen(color, width));
}

// A soft shadow under a rounded shape: layers that widen and fade out over `radius`.
void paintShadow(QPainter &painter, const QRectF &rect, qreal cornerRadius, qreal radius, qreal offsetY, const QColor &color)
{
    // Drawn from the widest layer inwards. With radius 8 the outermost layer grows 4 on each side
    // and the innermost about 0.67. Each layer carries 0.9/6 of the colour's alpha, so the shadow
    // is darkest next to the shape, where all six overlap.
    constexpr int steps = 6;
    for (int i = steps; i >= 1; --i) {
        const qreal grow = radius * i / steps;
        QColor layer = color;
        layer.setAlphaF(float(color.alphaF() / steps * 0.9));
        const QRectF r = rect.translated(0, offsetY).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2);
        painter.fillPath(ContinuousRoundedRect::path(r, cornerRadius + grow / 2), layer);
    }
}

void paintDimming(QPainter &painter, const QRectF &bounds, const std::optional<QRectF> &cutout)
{
    QPainterPath path;
    // Odd-even filling turns the cutout into a hole, so the selected area shows the background
    // undimmed while everything around it is darkened.
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(bounds);
    if (cutout)
        path.addRect(*cutout);
    painter.fillPath(path, black(AreaSelectorView::dimmingOpacity));
}

void paintBorder(QPainter &painter, const QRectF &rect)
{
    QPen pen(Palette::white(), borderWidth);
    // Flat caps and mitred joins keep the rectangle's corners square.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.strokePath([&] { QPainterPath p; p.addRect(rect); return p; }(), pen);
}

void paintHandles(QPainter &painter, const QRectF &rect, bool cornersOnly)
{
    QList<QPointF> points{rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
    // Four corners while a drag is in progress (the area layer passes isDragging), and eight with
    // the edge midpoints otherwise.
    if (!cornersOnly) {
        const QPointF c = rect.center();
        points << QPointF(c.x(), rect.top()) << QPointF(rect.right(), c.y()) << QPointF(c.x(), rect.bottom())
               << QPointF(rect.left(), c.y());
    }
    for (const QPointF &point : points) {
        const QRectF square(point.x() - handleSize / 2, point.y() - handleSize / 2, handleSize, handleSize);
        painter.fillRect(square, Palette::white());
        painter.setPen(QPen(Palette::ink(), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the 1-wide outline within the filled square.
        painter.drawRect(square.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// Text drawn in one line at `origin` (its left end, vertically centred on origin's y).
void paintText(QPainter &painter, const QString &text, const QFont &font, const QColor &color, const QPointF &leftCentre)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    // Moving the baseline down by half of ascent minus descent centres the ascent–descent span on
    // the given y: ascent 12 and descent 3 put the baseline 4.5 below it.
    painter.drawText(QPointF(leftCentre.x(), leftCentre.y() + (metrics.ascent() - metrics.descent()) / 2), text);
}

qreal textWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// A key cap: the label in a small rounded frame.
struct KeyCap
{
    static QFont font() { return UiFont::system(10, QFont::Medium); }
    // At least 16 wide, otherwise the label plus 3 on each side: a label 20 wide gives a 26 x 16
    // cap.
    static QSizeF size(const QString &label) { return {std::max(16.0, textWidth(label, font()) + 6), 16}; }
    static void paint(QPainter &painter, const QString &label, const QRectF &box)
    {
        painter.fillPath(ContinuousRoundedRect::path(box, 6), white(0.06));
        strokeInside(painter, box, 6, 0.5, white(0.08));
        paintText(painter, label, font(), white(0.55), QPointF(box.center().x() - textWidth(label, font()) / 2, box.center().y()));
    }
};

// The "mic.fill" symbol, centred in `box`, sized for a `pointSize` font.
void paintMicSymbol(QPainter &painter, const QRectF &box, qreal pointSize, const QColor &color)
{
    // The proportions follow the point size: at 12, h is 11.4 and w about 7.1, so the capsule head
    // is about 4.5 wide and 7.1 high.
    const qreal h = pointSize * 0.95;
    const qreal w = h * 0.62;
    const QPointF c = box.center();
    const QRectF head(c.x() - w * 0.32, c.y() - h / 2, w * 0.64, h * 0.62);
    QPainterPath body;
    body.addRoundedRect(head, head.width() / 2, head.width() / 2);
    painter.fillPath(body, color);
    QPainterPath stand;
    const QRectF arc(c.x() - w / 2, c.y() - h / 2 + h * 0.22, w, h * 0.52);
    stand.arcMoveTo(arc, 180);
    // Starting at 180 degrees and sweeping 180 draws the lower half of the ellipse, the cradle
    // under the head; the stem then runs from its bottom to the foot of the symbol.
    stand.arcTo(arc, 180, 180);
    stand.moveTo(c.x(), arc.bottom());
    stand.lineTo(c.x(), c.y() + h / 2);
    painter.strokePath(stand, QPen(color, std::max(1.0, pointSize * 0.1), Qt::SolidLine, Qt::RoundCap));
}
} // namespace

AreaSelectorView::AreaSelectorView(AreaSelectorState &state, double topInset, QWidget *parent)
    : QWidget(parent), m_state(&state), m_topInset(topInset)
{
    setObjectName(QStringLiteral("areaSelectorView"));
    // Mouse events pass through this widget to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Every real state change repaints the view.
    connect(&state, &AreaSelectorState::changed, this, qOverload<>(&QWidget::update));
}

void AreaSelectorView::setBackground(const QPixmap &background)
{
    m_background = background;
    update();
}

QString AreaSelectorView::hintMessage(const AreaSelectorState &state)
{
    if (state.mode() == AreaSelectorState::Mode::area)
        return QStringLiteral("Drag to select an area to narrate");
    if (!state.settledWindowID())
        return QStringLiteral("Click a window to select it");
    return QStringLiteral("Window selected · press return to record");
}

QString AreaSelectorView::sizeLabel(const QRectF &selection)
{
    // Whole units, truncated: a 250.7 × 99.9 selection reads "250 × 99".
    return QStringLiteral("%1 × %2").arg(qint64(std::trunc(selection.width()))).arg(qint64(std::trunc(selection.height())));
}

QString AreaSelectorView::micChipName(const AreaSelectorState &state)
{
    // When no microphone carries the selected id, the chip shows the system default's name.
    for (const auto &microphone : state.microphones()) {
        if (microphone.id == state.selectedMicrophoneID())
            return microphone.name;
    }
    return ActionBarGeometry::systemDefaultName();
}

void AreaSelectorView::paintEvent(QPaintEvent *)
{
    if (!m_state)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_background.isNull())
        painter.drawPixmap(rect(), m_background);
    if (m_state->mode() == AreaSelectorState::Mode::area)
        paintAreaLayer(painter);
    else
        paintWindowLayer(painter);
    paintHintBar(painter);
    // The action bar appears only over something that can be recorded, and the menu only with it,
    // even when isMicMenuOpen is set.
    if (const auto selection = m_state->confirmableSelection()) {
        paintActionBar(painter, *selection);
        if (m_state->isMicMenuOpen())
            paintMicMenu(painter, *selection);
    }
}

void AreaSelectorView::paintAreaLayer(QPainter &painter)
{
    const auto selection = m_state->dragRect();
    paintDimming(painter, QRectF(rect()), selection);
    if (!selection)
        return;
    paintBorder(painter, *selection);
    paintHandles(painter, *selection, m_state->isDragging());

    const QFont font = UiFont::monospaced(11, QFont::Medium);
    const QString label = sizeLabel(*selection);
    const QFontMetricsF metrics(font);
    // Gives 6 of padding on each side of the text (width + 12, text drawn at left + 6) and 3 above
    // and below.
    const QSizeF size(textWidth(label, font) + 12, metrics.height() + 6);
    // The size label sits inside the selection's bottom-right corner: its box is centred 36 left
    // of the right edge and 16 above the bottom.
    const QPointF centre(selection->right() - 36, selection->bottom() - 16);
    const QRectF box(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
    painter.fillPath(ContinuousRoundedRect::path(box, 4), black(0.6));
    paintText(painter, label, font, Palette::white(), QPointF(box.left() + 6, box.center().y()));
}

void AreaSelectorView::paintWindowLayer(QPainter &painter)
{
    const auto candidate = m_state->currentWindowCandidate();
    paintDimming(painter, QRectF(rect()), candidate ? std::optional<QRectF>(candidate->frame) : std::nullopt);
    if (!candidate)
        return;
    paintBorder(painter, candidate->frame);
    // currentWindowCandidate prefers the settled window, so this holds whenever a settled window
    // is found; a window that is only highlighted gets the border alone.
    if (m_state->settledWindowID() == candidate->id)
        paintHandles(painter, candidate->frame, false);
}

void AreaSelectorView::paintHintBar(QPainter &painter)
{
    const QFont font = UiFont::system(12);
    const QString message = hintMessage(*m_state);
    const QString otherMode = m_state->mode() == AreaSelectorState::Mode::area ? QStringLiteral("window") : QStringLiteral("area");
    const QString dot = QStringLiteral("·");
    struct Item
    {
        enum Kind { ring, label, keyCap } kind;
        QString text;
        QColor color;
        qreal width;
    };
    const QList<Item> items{
        {Item::ring, {}, white(0.55), 8},
        {Item::label, message, white(0.95), textWidth(message, font)},
        {Item::label, dot, white(0.35), textWidth(dot, font)},
        {Item::keyCap, QStringLiteral("space"), {}, KeyCap::size(QStringLiteral("space")).width()},
        {Item::label, otherMode, white(0.55), textWidth(otherMode, font)},
        {Item::label, dot, white(0.35), textWidth(dot, font)},
        {Item::keyCap, QStringLiteral("esc"), {}, KeyCap::size(QStringLiteral("esc")).width()},
        {Item::label, QStringLiteral("cancel"), white(0.55), textWidth(QStringLiteral("cancel"), font)},
    };
    // Eight items share seven gaps: 7 × 8 = 56, plus the item widths; the bar then adds 16 of
    // padding on each side.
    qreal contentWidth = hintBarSpacing * (items.size() - 1);
    for (const Item &item : items)
        contentWidth += item.width;
    const qreal width = contentWidth + 2 * hintBarPadding;
    // Centred across the view, with its top 24 below the top inset.
    const QPointF centre(this->width() / 2.0, m_topInset + hintBarTopGap + hintBarHeight / 2);
    const QRectF bar(centre.x() - width / 2, centre.y() - hintBarHeight / 2, width, hintBarHeight);
    painter.fillPath(ContinuousRoundedRect::path(bar, hintBarHeight / 2), material());
    strokeInside(painter, bar, hintBarHeight / 2, 0.5, white(0.08));

    qreal x = bar.left() + hintBarPadding;
    // Each item moves x on by its width and one gap, the same widths the bar was sized from, so
    // the content ends exactly at the right padding.
    for (const Item &item : items) {
        switch (item.kind) {
        case Item::ring:
            painter.setPen(QPen(item.color, 1.2));
            painter.setBrush(Qt::NoBrush);
            // The 6.8 circle, inset 0.6 in an 8-wide slot, keeps the 1.2 pen inside the 8 x 8 box
            // centred on the bar's middle.
            painter.drawEllipse(QRectF(x + 0.6, centre.y() - 4 + 0.6, 6.8, 6.8));
            break;
        case Item::label:
            paintText(painter, item.text, font, item.color, QPointF(x, centre.y()));
            break;
        case Item::keyCap:
            KeyCap::paint(painter, item.text, QRectF(x, centre.y() - 8, item.width, 16));
            break;
        }
        x += item.width + hintBarSpacing;
    }
}

void AreaSelectorView::paintActionBar(QPainter &painter, const QRectF &selection)
{
    using namespace ActionBarGeometry;
    // This is the same function the controller hit-tests with, so clicks land on what is drawn.
    const QRectF bar = actionBarOrigin(selection, width(), height());

    // The microphone chip.
    const QRectF chip = micChipRect(bar);
    // Half the bar height (20) makes each control a capsule; the Record button has the chip's
    // height and reuses the same radius.
    const qreal capsule = chip.height() / 2;
    paintShadow(painter, chip, capsule, 8, 3, black(0.35));
    painter.fillPath(ContinuousRoundedRect::path(chip, capsule), material());
    // Hovering swaps the faint hairline for a brighter border 1 wide.
    if (m_state->isMicChipHovered())
        strokeInside(painter, chip, capsule, 1, white(0.55));
    else
        strokeInside(painter, chip, capsule, 0.5, white(0.08));
    const qreal cy = chip.center().y();
    const QSizeF chevronSize = SystemSymbol::size(SystemSymbol::Name::chevronDown, 9);
    const QRectF micBox(chip.left() + 12, cy - 6, 10, 12);
    paintMicSymbol(painter, micBox, 12, white(0.55));
    const QRectF chevronBox(chip.right() - 12 - chevronSize.width(), cy - chevronSize.height() / 2, chevronSize.width(),
                            chevronSize.height());
    // save and restore limit the 180° turn, made about the chevron's own centre, to the chevron,
    // which points up while the menu is open.
    painter.save();
    if (m_state->isMicMenuOpen()) {
        painter.translate(chevronBox.center());
        painter.rotate(180);
        painter.translate(-chevronBox.center());
    }
    SystemSymbol::paint(painter, SystemSymbol::Name::chevronDown, chevronBox, 9, QFont::DemiBold, white(0.35));
    painter.restore();
    const QFont nameFont = UiFont::system(12);
    const qreal nameLeft = micBox.right() + 4;
    // The name gets the space between the mic symbol and the chevron, 4 clear of each, and is
    // elided to that width.
    const qreal nameWidth = chevronBox.left() - 4 - nameLeft;
    // Device names come from the sound server (and from whatever a device calls itself).
    const QString name = QFontMetricsF(nameFont).elidedText(Text::directionIsolated(micChipName(*m_state)), Qt::ElideRight, nameWidth);
    paintText(painter, name, nameFont, white(0.95), QPointF(nameLeft, cy));

    // The Record button.
    const QRectF record = recordButtonRect(bar);
    paintShadow(painter, record, capsule, 8, 3, black(0.35));
    // Hovering raises the fill from 0.9 to full opacity.
    painter.fillPath(ContinuousRoundedRect::path(record, capsule),
                     Palette::withOpacity(Palette::recordingRed(), m_state->isRecordButtonHovered() ? 1.0 : 0.9));
    strokeInside(painter, record, capsule, 0.5, white(0.25));
    const QFont recordFont = UiFont::system(13, QFont::DemiBold);
    const QString recordText = QStringLiteral("Record");
    // The dot (10), the gap (8) and the label are centred together on the button; the label starts
    // 18 right of the dot's left edge.
    const qreal contentWidth = 10 + 8 + textWidth(recordText, recordFont);
    const qreal left = record.center().x() - contentWidth / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::white());
    painter.drawEllipse(QRectF(left, record.center().y() - 5, 10, 10));
    paintText(painter, recordText, recordFont, Palette::white(), QPointF(left + 18, record.center().y()));
}

void AreaSelectorView::paintMicMenu(QPainter &painter, const QRectF &selection)
{
    using namespace ActionBarGeometry;
    const auto items = micMenuItems(m_state->microphones());
    // Built from the same selection and view size as the menu micMenuRowIndex is given, so each
    // painted row matches the row a click resolves to.
    const QRectF menu = micMenuRect(int(items.size()), selection, width(), height());
    paintShadow(painter, menu, 10, 12, 6, black(0.4));
    painter.fillPath(ContinuousRoundedRect::path(menu, 10), material());
    strokeInside(painter, menu, 10, 0.5, white(0.08));

    const QFont nameFont = UiFont::system(12);
    const QSizeF checkSize = SystemSymbol::size(SystemSymbol::Name::checkmark, 10);
    for (int row = 0; row < items.size(); ++row) {
        // Row n starts at menu.top + 6 + 30n, the layout that micMenuRowIndex inverts.
        const QRectF rowRect(menu.left(), menu.top() + menuPadding + row * menuRowHeight, menu.width(), menuRowHeight);
        // The row highlight follows the system's foreground colour; the overlay is always dark.
        if (m_state->highlightedMicIndex() == row)
            painter.fillPath(ContinuousRoundedRect::path(rowRect, 6), white(0.12));
        const qreal cy = rowRect.center().y();
        // The system default row (empty id) is checked when the selected id is empty.
        if (items[row].id == m_state->selectedMicrophoneID()) {
            // The checkmark is centred in a 12-wide column that starts 8 in from the row's left.
            const QRectF checkBox(rowRect.left() + 8 + (12 - checkSize.width()) / 2, cy - checkSize.height() / 2,
                                  checkSize.width(), checkSize.height());
            SystemSymbol::paint(painter, SystemSymbol::Name::checkmark, checkBox, 10, QFont::DemiBold, white(0.95));
        }
        // Names start after that column and a gap of 4, 24 in, and are elided 8 short of the row's
        // right edge.
        const qreal nameLeft = rowRect.left() + 8 + 12 + 4;
        const QString name = QFontMetricsF(nameFont).elidedText(Text::directionIsolated(items[row].name), Qt::ElideRight,
                                                                rowRect.right() - 8 - nameLeft);
        paintText(painter, name, nameFont, white(0.95), QPointF(nameLeft, cy));
    }
}
