#include "status/KeyboardLoan.h"

void KeyboardLoan::borrow()
{
    m_borrowed = m_desktop != nullptr;
    // Taken from a window of ours, or from no window: nobody to give it back to.
    m_lender = m_desktop ? m_desktop->otherProgramsWindow() : std::nullopt;
}

void KeyboardLoan::lost()
{
    m_borrowed = false;
    m_lender.reset();
}

bool KeyboardLoan::giveBack(DesktopActiveWindow::Id borrower)
{
    const std::optional<DesktopActiveWindow::Id> lender = std::exchange(m_lender, std::nullopt);
    if (!std::exchange(m_borrowed, false))
        return false;
    if (lender && m_desktop->activate(*lender))
        return true;
    // Nobody to hand it to: it is let go all the same, so that no key reaches a window that no
    // longer wants one.
    m_desktop->letGo(borrower);
    return false;
}
