#pragma once

#include "widgets/KeyboardButton.h"
#include "widgets/SystemSymbol.h"

#include <optional>

// A filled capsule with a symbol and a title (Stop, Copy). Colours, symbol and title can change
// while it is shown; the size follows the title. A change of symbol and title can cross-fade, the
// width gliding from the old label's to the new one's, driven by the caller's animation. The focus
// ring follows the capsule's edge.
class CapsuleButton : public KeyboardButton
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
    // Switches to `symbol` and `title` with the label as it is now shown fading out; the fade
    // stands at 0 until setCrossfadeProgress moves it (1 ends it).
    void crossfadeTo(SystemSymbol::Name symbol, const QString &title);
    void setCrossfadeProgress(qreal progress);
    // 1 when no cross-fade is under way.
    qreal crossfadeProgress() const { return m_outgoing ? m_crossfade : 1.0; }

    SystemSymbol::Name symbol() const { return m_symbol; }
    QColor fill() const { return m_fill; }
    QColor foreground() const { return m_foreground; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Label
    {
        SystemSymbol::Name symbol;
        QString title;
    };
    qreal labelWidth(const Label &label) const;
    void paintLabel(QPainter &painter, const Label &label, qreal opacity) const;

    Look m_look;
    SystemSymbol::Name m_symbol;
    QColor m_fill;
    QColor m_foreground;
    std::optional<Label> m_outgoing;
    qreal m_crossfade = 1.0;
};
