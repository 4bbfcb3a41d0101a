#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

// A chord drawn as key caps 3 apart ("Super" "Shift" "R"), or "None" when there is no chord. A
// cap whose chord another program holds is outlined in amber. Only paints; clicks go to the parent.
class IdleKeycapDisplay : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kSpacing = 3;
    static constexpr qreal kCapHeight = 28;
    static constexpr qreal kCapRadius = 12;
    static constexpr int kCapFontSize = 14;
    static constexpr int kNoneFontSize = 11;
    static inline const QString noneText = QStringLiteral("None");

    explicit IdleKeycapDisplay(std::optional<QStringList> keys, QWidget *parent = nullptr);

    const std::optional<QStringList> &keys() const { return m_keys; }
    void setWarning(bool warning);
    // The focus ring of the display that holds the caps: one ring round all the caps (or "None").
    void setFocusRing(bool shown);
    bool showsFocusRing() const { return m_focusRing; }

    // The rectangles of the caps, left to right (empty when "None" is shown).
    QList<QRectF> capRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QStringList> m_keys;
    bool m_warning = false;
    bool m_focusRing = false;
};
