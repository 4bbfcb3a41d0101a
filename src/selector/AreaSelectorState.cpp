/*
 * Holds the selector's model and limits its notifications to real changes: nearly every setter
 * goes through assign, which compares before storing and emits changed only on a difference. Drag
 * points are clamped into the drag bounds on every write, and moving the bounds re-clamps the
 * points already stored. dragRect, currentWindowCandidate and confirmableSelection are worked out
 * afresh from the fields on each call.
 */
#include "selector/AreaSelectorState.h"

#include "selector/PlaneGeometry.h"

#include <algorithm>
#include <cmath>

namespace {
bool same(const std::optional<QPointF> &a, const std::optional<QPointF> &b)
{
    // Optional points count as the same when both are empty, or both are set and equal under
    // PlaneGeometry::equal rather than ==.
    return a.has_value() == b.has_value() && (!a || PlaneGeometry::equal(*a, *b));
}

template <typename T> bool same(const T &a, const T &b)
{
    return a == b;
}

// Stores `value` and tells the state's readers, unless it is what the field already holds.
template <typename T> void assign(AreaSelectorState &state, T &field, const T &value)
{
    if (same(field, value))
        return;
    field = value;
    emit state.changed();
}
} // namespace

bool AreaSelectorState::WindowCandidate::operator==(const WindowCandidate &other) const
{
    return id == other.id && PlaneGeometry::equal(frame, other.frame) && title == other.title;
}

AreaSelectorState::AreaSelectorState(QObject *parent) : QObject(parent) {}

void AreaSelectorState::setOnConfirm(ConfirmCallback callback)
{
    m_onConfirm = std::move(callback);
    emit changed();
}

void AreaSelectorState::setOnCancel(CancelCallback callback)
{
    m_onCancel = std::move(callback);
    emit changed();
}

void AreaSelectorState::setMode(Mode mode) { assign(*this, m_mode, mode); }
void AreaSelectorState::setWindows(const QList<WindowCandidate> &windows) { assign(*this, m_windows, windows); }
void AreaSelectorState::setHighlightedWindowID(std::optional<uint32_t> id) { assign(*this, m_highlightedWindowID, id); }
void AreaSelectorState::setSettledWindowID(std::optional<uint32_t> id) { assign(*this, m_settledWindowID, id); }
void AreaSelectorState::setDragOrigin(std::optional<QPointF> point) { assign(*this, m_dragOrigin, heldInBounds(point)); }
void AreaSelectorState::setDragCurrent(std::optional<QPointF> point) { assign(*this, m_dragCurrent, heldInBounds(point)); }
void AreaSelectorState::setIsDragging(bool dragging) { assign(*this, m_isDragging, dragging); }
void AreaSelectorState::setIsRecordButtonHovered(bool hovered) { assign(*this, m_isRecordButtonHovered, hovered); }
void AreaSelectorState::setMicrophones(const QList<AudioInputDevice> &microphones) { assign(*this, m_microphones, microphones); }
void AreaSelectorState::setSelectedMicrophoneID(const QString &id) { assign(*this, m_selectedMicrophoneID, id); }
void AreaSelectorState::setIsMicChipHovered(bool hovered) { assign(*this, m_isMicChipHovered, hovered); }
void AreaSelectorState::setIsMicMenuOpen(bool open) { assign(*this, m_isMicMenuOpen, open); }
void AreaSelectorState::setHighlightedMicIndex(std::optional<int> index) { assign(*this, m_highlightedMicIndex, index); }

void AreaSelectorState::setDragBounds(std::optional<QRectF> bounds)
{
    // The bounds differ when one side is empty and the other not, or when both are set to
    // different rectangles.
    const bool moved = m_dragBounds.has_value() != bounds.has_value() || (bounds && !PlaneGeometry::equal(*m_dragBounds, *bounds));
    if (!moved)
        return;
    m_dragBounds = bounds;
    // Notifies for the bounds first; the two setters below then re-clamp the stored points and
    // notify again only if either point moved.
    emit changed();
    setDragOrigin(m_dragOrigin);
    setDragCurrent(m_dragCurrent);
}

std::optional<QPointF> AreaSelectorState::heldInBounds(std::optional<QPointF> point) const
{
    if (!point || !m_dragBounds)
        return point;
    // normalized() makes left ≤ right and top ≤ bottom, which std::clamp needs. Example: bounds
    // (0, 0, 1920, 1080) hold (2000, -5) at (1920, 0).
    const QRectF b = m_dragBounds->normalized();
    return QPointF(std::clamp(point->x(), b.left(), b.right()), std::clamp(point->y(), b.top(), b.bottom()));
}

std::optional<QRectF> AreaSelectorState::dragRect() const
{
    if (!m_dragOrigin || !m_dragCurrent)
        return std::nullopt;
    const QPointF a = *m_dragOrigin;
    const QPointF b = *m_dragCurrent;
    // Works whichever way the drag went: origin (300, 200) and current (100, 50) give (100, 50,
    // 200, 150).
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
}

std::optional<AreaSelectorState::WindowCandidate> AreaSelectorState::currentWindowCandidate() const
{
    // A settled window comes before the highlighted one; a settled id no longer among the windows
    // yields none.
    const std::optional<uint32_t> wanted = m_settledWindowID ? m_settledWindowID : m_highlightedWindowID;
    if (!wanted)
        return std::nullopt;
    for (const WindowCandidate &candidate : m_windows) {
        if (candidate.id == *wanted)
            return candidate;
    }
    return std::nullopt;
}

std::optional<QRectF> AreaSelectorState::confirmableSelection() const
{
    if (m_mode == Mode::window) {
        // A highlight alone is not enough: window mode needs a settled window.
        if (!m_settledWindowID)
            return std::nullopt;
        const auto candidate = currentWindowCandidate();
        return candidate ? std::optional<QRectF>(candidate->frame) : std::nullopt;
    }
    // Nothing is confirmable mid-drag, so the action bar appears only once the drag has ended.
    if (m_isDragging)
        return std::nullopt;
    const auto rect = dragRect();
    // The test is strict, so exactly 100 passes, while 150 x 80 fails on its height.
    if (!rect || rect->width() < minimumSelectionSize || rect->height() < minimumSelectionSize)
        return std::nullopt;
    return rect;
}

void AreaSelectorState::enterWindowMode(const QList<WindowCandidate> &windows)
{
    setMode(Mode::window);
    setWindows(windows);
    // Window mode drops any drag; enterAreaMode leaves the drag points as they are.
    setDragOrigin(std::nullopt);
    setDragCurrent(std::nullopt);
    setIsDragging(false);
    setSettledWindowID(std::nullopt);
    setHighlightedWindowID(std::nullopt);
    setIsRecordButtonHovered(false);
}

void AreaSelectorState::enterAreaMode()
{
    setMode(Mode::area);
    setWindows({});
    setHighlightedWindowID(std::nullopt);
    setSettledWindowID(std::nullopt);
    setIsRecordButtonHovered(false);
}

std::optional<AreaSelectorState::WindowCandidate> AreaSelectorState::windowAt(const QPointF &point) const
{
    // The first match wins, so the list's order decides which of several overlapping windows is
    // taken.
    for (const WindowCandidate &candidate : m_windows) {
        if (PlaneGeometry::contains(candidate.frame, point))
            return candidate;
    }
    return std::nullopt;
}

void AreaSelectorState::hover(const QPointF &point)
{
    // While a window is settled, hovering elsewhere leaves the highlight on it.
    if (m_settledWindowID)
        return;
    const auto candidate = windowAt(point);
    setHighlightedWindowID(candidate ? std::optional<uint32_t>(candidate->id) : std::nullopt);
}

std::optional<AreaSelectorState::WindowCandidate> AreaSelectorState::click(const QPointF &point)
{
    const auto candidate = windowAt(point);
    // A click on empty space leaves any settled window settled.
    if (!candidate)
        return std::nullopt;
    setSettledWindowID(candidate->id);
    setHighlightedWindowID(candidate->id);
    return candidate;
}

void AreaSelectorState::updateDrag(const QPointF &point)
{
    setDragCurrent(point);
}

void AreaSelectorState::toggleMicMenu()
{
    // Writes the fields directly and emits once, so toggling always notifies; closing this way
    // also forgets the highlighted row.
    m_isMicMenuOpen = !m_isMicMenuOpen;
    if (!m_isMicMenuOpen)
        m_highlightedMicIndex.reset();
    emit changed();
}

void AreaSelectorState::closeMicMenu()
{
    // Goes through the setters, so closing a menu that is already closed notifies nobody.
    setIsMicMenuOpen(false);
    setHighlightedMicIndex(std::nullopt);
}
