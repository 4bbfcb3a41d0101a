#pragma once

#include "status/SystemSymbol.h"

#include <QAbstractButton>

// A filled capsule with a symbol and a title (Stop, Copy). Colours, symbol and title can change
// while it is shown; the size follows the title.
class CapsuleButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        qreal symbolSize;
        QFont::Weight symbolWeight;
        QFont titleFont;
        qreal spacing;
        qreal paddingX;
        qreal paddingY;
    };

    CapsuleButton(const Look &look, SystemSymbol::Name symbol, const QString &title, QColor fill, QColor foreground, QWidget *parent = nullptr);

    void setSymbol(SystemSymbol::Name symbol);
    void setTitle(const QString &title);
    void setFill(const QColor &fill);
    void setForeground(const QColor &foreground);

    SystemSymbol::Name symbol() const { return m_symbol; }
    QColor fill() const { return m_fill; }
    QColor foreground() const { return m_foreground; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    SystemSymbol::Name m_symbol;
    QColor m_fill;
    QColor m_foreground;
};
