#pragma once

#include "widgets/SystemSymbol.h"

#include <QAbstractButton>

// A quiet button of a symbol and a title in the secondary text colour; the whole rectangle, gaps
// included, takes clicks. The default look is the pill rows' text button (Cancel, Retry): symbol
// at 10 (medium) before a title at 12, 4 apart.
class TextButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        qreal symbolSize = 10;
        QFont::Weight symbolWeight = QFont::Medium;
        int titleSize = 12;
        qreal spacing = 4;
        bool symbolAfterTitle = false;
    };

    TextButton(SystemSymbol::Name symbol, const QString &title, QWidget *parent = nullptr);
    TextButton(SystemSymbol::Name symbol, const QString &title, const Look &look, QWidget *parent = nullptr);

    SystemSymbol::Name symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SystemSymbol::Name m_symbol;
    Look m_look;
};
