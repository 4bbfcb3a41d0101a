#pragma once

#include "pipeline/SelectionRect.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The model of one presentation of the area selector: mode, drag, window under the pointer and
// chosen window, microphones and the chosen one, the action bar's hover and menu flags, and the
// two callbacks that end the presentation. The controller drives it; the view only reads it.
// Points and rectangles are overlay view coordinates (top-left of the overlay, y downwards).
//
// Every write that stores the value already held notifies nobody; `changed` is emitted once for
// every real change (the callbacks and toggleMicMenu always notify). Main thread only.
class AreaSelectorState final : public QObject
{
    Q_OBJECT
public:
    enum class Mode { area, window };

    struct WindowCandidate
    {
        uint32_t id = 0;
        QRectF frame; // relative to the top-left corner of the overlay's screen
        std::optional<QString> title;
        bool operator==(const WindowCandidate &other) const;
    };

    struct AudioInputDevice
    {
        QString id; // the device's unique id; empty is the system default
        QString name;
        bool operator==(const AudioInputDevice &) const = default;
    };

    using ConfirmCallback = std::function<void(const SelectionRect &)>;
    using CancelCallback = std::function<void()>;

    static constexpr double minimumSelectionSize = 100;

    explicit AreaSelectorState(QObject *parent = nullptr);

    const ConfirmCallback &onConfirm() const { return m_onConfirm; }
    const CancelCallback &onCancel() const { return m_onCancel; }
    Mode mode() const { return m_mode; }
    const QList<WindowCandidate> &windows() const { return m_windows; }
    std::optional<uint32_t> highlightedWindowID() const { return m_highlightedWindowID; }
    std::optional<uint32_t> settledWindowID() const { return m_settledWindowID; }
    std::optional<QPointF> dragOrigin() const { return m_dragOrigin; }
    std::optional<QPointF> dragCurrent() const { return m_dragCurrent; }
    // The rectangle the overlay covers, in its own coordinates: both drag points are held inside
    // it (edges included), so a drag that runs on past the edge of the overlay's screen stops
    // there, and what is drawn, measured and recorded is the same. None (as before the overlay
    // is placed) holds them nowhere.
    std::optional<QRectF> dragBounds() const { return m_dragBounds; }
    bool isDragging() const { return m_isDragging; }
    bool isRecordButtonHovered() const { return m_isRecordButtonHovered; }
    const QList<AudioInputDevice> &microphones() const { return m_microphones; }
    const QString &selectedMicrophoneID() const { return m_selectedMicrophoneID; }
    bool isMicChipHovered() const { return m_isMicChipHovered; }
    bool isMicMenuOpen() const { return m_isMicMenuOpen; }
    std::optional<int> highlightedMicIndex() const { return m_highlightedMicIndex; }

    void setOnConfirm(ConfirmCallback callback);
    void setOnCancel(CancelCallback callback);
    void setMode(Mode mode);
    void setWindows(const QList<WindowCandidate> &windows);
    void setHighlightedWindowID(std::optional<uint32_t> id);
    void setSettledWindowID(std::optional<uint32_t> id);
    // Moves drag points already set into the new bounds.
    void setDragBounds(std::optional<QRectF> bounds);
    // Both drag points are stored held inside the drag bounds.
    void setDragOrigin(std::optional<QPointF> point);
    void setDragCurrent(std::optional<QPointF> point);
    void setIsDragging(bool dragging);
    void setIsRecordButtonHovered(bool hovered);
    void setMicrophones(const QList<AudioInputDevice> &microphones);
    void setSelectedMicrophoneID(const QString &id);
    void setIsMicChipHovered(bool hovered);
    void setIsMicMenuOpen(bool open);
    void setHighlightedMicIndex(std::optional<int> index);

    // The normalised rectangle between the two drag points; absent until both exist.
    std::optional<QRectF> dragRect() const;
    // The settled window, else the highlighted one, looked up in `windows`.
    std::optional<WindowCandidate> currentWindowCandidate() const;
    // What can be recorded now: a settled window's frame, or a finished drag of at least 100 x 100.
    std::optional<QRectF> confirmableSelection() const;

    void enterWindowMode(const QList<WindowCandidate> &windows);
    void enterAreaMode();
    // Highlights the front-most window under the point, unless one is settled.
    void hover(const QPointF &point);
    // Settles the front-most window under the point and returns it; nothing when none is there.
    std::optional<WindowCandidate> click(const QPointF &point);
    void updateDrag(const QPointF &point);
    void toggleMicMenu();
    void closeMicMenu();

signals:
    void changed();

private:
    std::optional<WindowCandidate> windowAt(const QPointF &point) const;
    std::optional<QPointF> heldInBounds(std::optional<QPointF> point) const;

    ConfirmCallback m_onConfirm;
    CancelCallback m_onCancel;
    Mode m_mode = Mode::area;
    QList<WindowCandidate> m_windows;
    std::optional<uint32_t> m_highlightedWindowID;
    std::optional<uint32_t> m_settledWindowID;
    std::optional<QPointF> m_dragOrigin;
    std::optional<QPointF> m_dragCurrent;
    std::optional<QRectF> m_dragBounds;
    bool m_isDragging = false;
    bool m_isRecordButtonHovered = false;
    QList<AudioInputDevice> m_microphones;
    QString m_selectedMicrophoneID;
    bool m_isMicChipHovered = false;
    bool m_isMicMenuOpen = false;
    std::optional<int> m_highlightedMicIndex;
};
