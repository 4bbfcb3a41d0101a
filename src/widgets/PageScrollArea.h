#pragma once

#include <QScrollArea>

// A frameless area in which a page of controls scrolls up and down where the window is lower than
// the page. The page follows the area's width and, like the scroll bar's track beside it, shows
// the background of the window behind it. The keyboard goes from control to control, never to
// the area itself.
class PageScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    // Takes `page`.
    explicit PageScrollArea(QWidget *page, QWidget *parent = nullptr);
};
