#pragma once

#include <QRectF>
#include <QWidget>

// The recording focus overlay's window: black at half opacity over its whole area except the
// cut-out over the recorded rectangle. Clicks pass through it, and the cut-out is not part of the
// window at all (its shape leaves it out), so a capture never records the overlay there, with or
// without a compositor. Without a compositor nothing can be translucent: it then dims nothing and
// is only a thin red frame just outside the recorded rectangle.
class DesktopCompositing;

class RecordingFocusView : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kDimOpacity = 0.5;

    // No compositing service: a desktop that always composites.
    explicit RecordingFocusView(const DesktopCompositing *compositing = nullptr);

    QRectF cutout() const { return m_cutout; }
    bool isComposited() const { return m_composited; }
    // In the view's own coordinates.
    void setCutout(const QRectF &cutout);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateShape();

    QRectF m_cutout;
    bool m_composited = true;
    const DesktopCompositing *m_compositing;
};
