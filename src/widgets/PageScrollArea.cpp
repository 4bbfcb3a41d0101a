#include "widgets/PageScrollArea.h"

PageScrollArea::PageScrollArea(QWidget *page, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setWidget(page);
    // Set after setWidget, which gives the page a background of its own.
    page->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}
