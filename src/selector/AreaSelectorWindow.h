#pragma once

#include <QWidget>

class AreaSelectorState;
class AreaSelectorView;

// The area selector's top-level window: frameless, outside the window manager (so no panel,
// full-screen window or desktop switch puts anything above it), covering one screen and filled
// by the overlay view. It takes the keyboard while shown.
class AreaSelectorWindow : public QWidget
{
    Q_OBJECT
public:
    AreaSelectorWindow(AreaSelectorState &state, double topInset);
    ~AreaSelectorWindow() override;

    AreaSelectorView &view() const { return *m_view; }

    // Takes the keyboard from every other client; false when the display refused it.
    bool grabKeyboardFromDisplay();
    // Gives the keyboard back; safe when it was not taken.
    void releaseKeyboardToDisplay();
    bool holdsKeyboard() const { return m_holdsKeyboard; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    AreaSelectorView *m_view;
    bool m_holdsKeyboard = false;
};
