#pragma once

#include <QList>
#include <QSize>
#include <QString>

// A desktop test tried at twice the scale on each screen size users have. The test program runs
// the test again in a child process per size, at QT_SCALE_FACTOR=2 with the display switched to
// that size; the test's body runs in the child:
//     if (!ScaledRun::isChild())
//         return ScaledRun::onEachScreen("Suite.Test");
namespace ScaledRun {
// The headless desktop's own 1440 by 900, and 1280 by 720.
QList<QSize> screens();
// Whether this process is one of those child runs.
bool isChild();
// The child's screen in the display's pixels, as "1280x720" (for screenshot names).
QString screenName();
// Runs the test in a child per screen size; a failed or hung child fails the test and names the size.
void onEachScreen(const QString &testName);
} // namespace ScaledRun
