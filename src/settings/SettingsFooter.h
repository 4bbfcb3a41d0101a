#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class FooterLink;

// The end of the settings page: "Website · Privacy" and the year line. The links stand close to
// the dot between them, as wide as their text; the footer draws a focused link's ring in the room
// around it, so the ring needs no padding inside the link.
class SettingsFooter : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsFooter(std::function<void(const QUrl &)> openUrl, QWidget *parent = nullptr);

    FooterLink *websiteLink() const { return m_website; }
    FooterLink *privacyLink() const { return m_privacy; }
    // The focus ring's shape around a link, in the footer's coordinates.
    static QRectF ringShape(const QWidget &link);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FooterLink *m_website;
    FooterLink *m_privacy;
};
