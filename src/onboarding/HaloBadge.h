#pragma once

#include "widgets/SystemSymbol.h"

#include <QColor>
#include <QWidget>

// A round status badge: a 96-point halo of the colour at 0.18, a 64-point disc of the colour and
// a white symbol (26 bold) on it.
class HaloBadge : public QWidget
{
    Q_OBJECT
public:
    HaloBadge(QColor color, SystemSymbol::Name systemName, QWidget *parent = nullptr);

    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    SystemSymbol::Name m_symbol;
};
