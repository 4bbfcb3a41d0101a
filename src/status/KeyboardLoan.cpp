#include "status/KeyboardLoan.h"

void KeyboardLoan::borrow()
{
    // Taken from a window of ours, or from no window: nobody to give it back to.
    m_lender = m_desktop ? m_desktop->otherProgramsWindow() : std::nullopt;
}

bool KeyboardLoan::giveBack()
{
    const std::optional<DesktopActiveWindow::Id> lender = std::exchange(m_lender, std::nullopt);
    return lender && m_desktop->activate(*lender);
}
