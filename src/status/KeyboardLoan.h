#pragma once

#include "platform/DesktopActiveWindow.h"

#include <optional>
#include <utility>

// The keyboard a window of ours borrows from the program the user was typing in, to be handed back
// when the window lets it go. borrow() as the window takes the keyboard notes the window of another
// program that has it; giveBack() asks the desktop for that window again, or, with none to ask for
// (there was none, or it has gone since), takes the keyboard from ours all the same. When another
// window takes the keyboard from ours in between (lost()), there is nothing to give back: the user
// has moved on.
class KeyboardLoan
{
public:
    // None: nothing is noted and nothing asked for.
    explicit KeyboardLoan(DesktopActiveWindow *desktop) : m_desktop(desktop) {}

    void borrow();
    void lost();
    // `borrower`: the window of ours that has the keyboard. Whether the lender was asked to take it back.
    bool giveBack(DesktopActiveWindow::Id borrower);

    std::optional<DesktopActiveWindow::Id> lender() const { return m_lender; }

private:
    DesktopActiveWindow *m_desktop;
    bool m_borrowed = false;
    std::optional<DesktopActiveWindow::Id> m_lender;
};
