#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class AreaSelectorState;
class QPainter;

// Draws the area selector over its whole screen: the dimming with the selection cut out, the
// selection's border, handles and size label (or the window under the pointer), the hint bar and
// the action bar with its microphone menu. It only reads the state and takes no input: the
// controller does all hit testing with the same geometry. Without a compositor the overlay
// cannot be see-through, so it shows a picture of the screen taken when it opened.
class AreaSelectorView : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal dimmingOpacity = 0.5;

    AreaSelectorView(AreaSelectorState &state, double topInset, QWidget *parent = nullptr);

    double topInset() const { return m_topInset; }
    // The screen as it was before the overlay came up; null to let the live screen show through.
    void setBackground(const QPixmap &background);
    const QPixmap &background() const { return m_background; }

    // What the hint bar says for the state.
    static QString hintMessage(const AreaSelectorState &state);
    // The size label of a selection: "W × H" with the sizes truncated toward zero.
    static QString sizeLabel(const QRectF &selection);
    // The chip's device name: the selected microphone's name, else "System Default".
    static QString micChipName(const AreaSelectorState &state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintAreaLayer(QPainter &painter);
    void paintWindowLayer(QPainter &painter);
    void paintHintBar(QPainter &painter);
    void paintActionBar(QPainter &painter, const QRectF &selection);
    void paintMicMenu(QPainter &painter, const QRectF &selection);

    QPointer<AreaSelectorState> m_state;
    double m_topInset;
    QPixmap m_background;
};
