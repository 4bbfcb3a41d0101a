#pragma once

#include "widgets/KeyboardButton.h"
#include "widgets/SystemSymbol.h"

// A quiet button of a symbol and a title in the secondary text colour; the whole rectangle, gaps
// included, takes clicks. The default look is the pill rows' text button (Cancel, Retry): symbol
// at 10 (medium) before a title at 12, 4 apart. The button is no larger than its label, so its
// focus ring is drawn just outside it, over its parent.
class TextButton : public KeyboardButton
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

    // `parent`: where the button is laid out, which also holds its focus ring.
    TextButton(SystemSymbol::Name symbol, const QString &title, QWidget *parent);
    TextButton(SystemSymbol::Name symbol, const QString &title, const Look &look, QWidget *parent);

    SystemSymbol::Name symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SystemSymbol::Name m_symbol;
    Look m_look;
};
