/*
 * Switches the test display's first connected output between the 1440x900 mode and a mode made for
 * the test, all through the xrandr command. The constructor creates and attaches the smaller mode,
 * shrink and grow select a mode, and the destructor detaches and deletes it.
 */
#include "support/ScreenModes.h"

#include "support/DesktopApplication.h"

#include <QProcess>
#include <QRegularExpression>

namespace {
const QString kFull = QStringLiteral("1440x900");

bool xrandr(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xrandr"), arguments) == 0;
}
} // namespace

QString ScreenModes::output()
{
    const QString listing = DesktopApplication::run(QStringLiteral("xrandr"), {}).value_or(QString());
    // MultilineOption lets ^ match at every line start, so the first "<name> connected" line wins.
    const QRegularExpressionMatch connected = QRegularExpression(QStringLiteral("^(\\S+) connected"), QRegularExpression::MultilineOption).match(listing);
    return connected.hasMatch() ? connected.captured(1) : QString();
}

// A QSize(1280, 720) becomes the mode name "lumko-1280x720".
ScreenModes::ScreenModes(QSize smaller, QString output)
    : m_output(std::move(output)), m_smaller(QStringLiteral("lumko-%1x%2").arg(smaller.width()).arg(smaller.height()))
{
    // Xvfb takes any mode up to its own size; the timings do not matter to it.
    const QString zero = QStringLiteral("0");
    // Short-circuits, so a missing output creates no mode and a failed --newmode adds none.
    m_ready = !m_output.isEmpty()
        && xrandr({QStringLiteral("--newmode"), m_smaller, zero, QString::number(smaller.width()), zero, zero, zero,
                   QString::number(smaller.height()), zero, zero, zero})
        && xrandr({QStringLiteral("--addmode"), m_output, m_smaller});
}

ScreenModes::~ScreenModes()
{
    // Grows back first, so the smaller mode is no longer in use when it is detached and removed.
    grow();
    xrandr({QStringLiteral("--delmode"), m_output, m_smaller});
    xrandr({QStringLiteral("--rmmode"), m_smaller});
}

bool ScreenModes::shrink() const
{
    return xrandr({QStringLiteral("--output"), m_output, QStringLiteral("--mode"), m_smaller});
}

bool ScreenModes::grow() const
{
    // Selects the mode named 1440x900, which the output must already have.
    return xrandr({QStringLiteral("--output"), m_output, QStringLiteral("--mode"), kFull});
}
