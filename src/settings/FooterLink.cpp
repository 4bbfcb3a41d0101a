/*
 * A footer link drawn as a text-only button. With an address, it takes Tab focus, shows a hand
 * cursor and passes the address to the given opener on a click or on Return. Without one, it is
 * disabled and lets mouse events pass through. Hover is set only for links and switches the text
 * to underlined primary colour.
 */
#include "settings/FooterLink.h"

#include "widgets/KeyboardActivation.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QKeyEvent>
#include <QPainter>

FooterLink::FooterLink(const QString &title, std::optional<QUrl> url, std::function<void(const QUrl &)> openUrl, QWidget *parent)
    : QAbstractButton(parent), m_url(std::move(url))
{
    setText(title);
    setFont(UiFont::system(11));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_url) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // The opener may be empty; a click then does nothing.
        connect(this, &QAbstractButton::clicked, this, [this, openUrl = std::move(openUrl)] {
            if (openUrl)
                openUrl(*m_url);
        });
    } else {
        setEnabled(false);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
}

// Only the text: the footer draws the focus ring in the room around it.
QSize FooterLink::sizeHint() const { return {fontMetrics().horizontalAdvance(text()), fontMetrics().height()}; }

void FooterLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont f = font();
    f.setUnderline(m_url && m_hovered);
    painter.setFont(f);
    painter.setPen(m_url && m_hovered ? Palette::textPrimary() : Palette::textSecondary());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void FooterLink::keyPressEvent(QKeyEvent *event)
{
    // KeyboardActivation::isReturn decides which keys click; every other key goes on to the
    // button.
    if (KeyboardActivation::isReturn(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void FooterLink::enterEvent(QEnterEvent *event)
{
    // Stays false for plain text, so that text never underlines or brightens.
    m_hovered = m_url.has_value();
    update();
    QAbstractButton::enterEvent(event);
}

void FooterLink::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
