#pragma once

#include "widgets/SystemSymbol.h"

#include <QAbstractButton>

// A bare symbol with padding on every side; the padded rectangle takes clicks. Tab reaches it (a
// click does not take the focus); Space or Return presses it.
class SymbolButton : public QAbstractButton
{
    Q_OBJECT
public:
    SymbolButton(SystemSymbol::Name symbol, qreal pointSize, QFont::Weight weight, QColor color, qreal padding, QWidget *parent = nullptr);

    void setSymbol(SystemSymbol::Name symbol);
    SystemSymbol::Name symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    SystemSymbol::Name m_symbol;
    qreal m_pointSize;
    QFont::Weight m_weight;
    QColor m_color;
    qreal m_padding;
};
