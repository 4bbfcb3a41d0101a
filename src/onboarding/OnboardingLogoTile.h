#pragma once

#include <QWidget>

// The application's logo, white, in half the tile on a near-black rounded square (radius 22 at
// every size) with a faint edge.
class OnboardingLogoTile : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingLogoTile(qreal size, QWidget *parent = nullptr);

    // Where the logo is drawn: the largest rectangle of its aspect ratio in the centred half-size square.
    QRectF logoRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
};
