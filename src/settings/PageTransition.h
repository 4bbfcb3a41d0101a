#pragma once

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

// The slide between the settings pages, drawn over the page area for its 0.22 s (ease in and out):
// the page that leaves moves off towards one edge while the new one comes in from the other, both
// fading. The real new page lies underneath, already in place; the overlay deletes itself at the end.
class PageTransition : public QWidget
{
    Q_OBJECT
public:
    // `forward`: the old page leaves towards the leading edge (opening a subpage).
    static void run(QWidget *pageArea, const QPixmap &from, const QPixmap &to, bool forward);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PageTransition(QWidget *parent, QPixmap from, QPixmap to, bool forward);

    QPixmap m_from;
    QPixmap m_to;
    bool m_forward;
    qreal m_progress = 0;
};
