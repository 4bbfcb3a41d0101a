/*
 * Declares a fixed-size widget that shows one SystemSymbol at its natural size and colour;
 * setName() may change its size hint, while setColor() only repaints.
 */
#pragma once

#include "widgets/SystemSymbol.h"

#include <QWidget>

// A symbol at its own size, like a glyph in a row.
class SymbolView : public QWidget
{
    Q_OBJECT
public:
    SymbolView(SystemSymbol::Name name, qreal pointSize, QFont::Weight weight, QColor color, QWidget *parent = nullptr);

    void setName(SystemSymbol::Name name);
    void setColor(const QColor &color);
    SystemSymbol::Name name() const { return m_name; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SystemSymbol::Name m_name;
    qreal m_pointSize;
    QFont::Weight m_weight;
    QColor m_color;
};
