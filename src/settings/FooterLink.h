#pragma once

#include <QAbstractButton>
#include <QUrl>

#include <functional>
#include <optional>

// A footer link: with an address, a text button that brightens and underlines under the pointer
// and opens the address with the desktop's handler; without one, quiet text that does nothing.
// As large as its text: the footer around it draws its focus ring.
class FooterLink : public QAbstractButton
{
    Q_OBJECT
public:
    FooterLink(const QString &title, std::optional<QUrl> url, std::function<void(const QUrl &)> openUrl, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<QUrl> m_url;
    bool m_hovered = false;
};
