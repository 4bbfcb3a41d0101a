#pragma once

#include "widgets/SystemSymbol.h"

#include <QWidget>

// A symbol (at 0.42 of the tile, medium) on a faint rounded square (radius 18) with a faint edge.
class OnboardingIconTile : public QWidget
{
    Q_OBJECT
public:
    OnboardingIconTile(SystemSymbol::Name systemName, qreal size, QWidget *parent = nullptr);

    qreal symbolPointSize() const { return m_size * 0.42; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SystemSymbol::Name m_symbol;
    qreal m_size;
};
