#pragma once

#include "widgets/KeyboardButton.h"
#include "widgets/SystemSymbol.h"

// A bare symbol with padding on every side; the padded rectangle takes clicks and shows the focus
// ring.
class SymbolButton : public KeyboardButton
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

private:
    SystemSymbol::Name m_symbol;
    qreal m_pointSize;
    QFont::Weight m_weight;
    QColor m_color;
    qreal m_padding;
};
