/*
 * Drives the scaled child runs. onEachScreen walks screens() in order and, for each size other
 * than the full one, switches the display with ScreenModes. It then reruns the named test in a
 * child process with the screen variable and QT_SCALE_FACTOR=2. The child sees that variable,
 * which is how isChild tells it apart.
 */
#include "support/ScaledRun.h"

#include "support/ChildTestRun.h"
#include "support/ScreenModes.h"

#include <gtest/gtest.h>

#include <optional>

namespace ScaledRun {
namespace {
const char *const kScreenVariable = "LUMKO_SCALED_SCREEN";
const QSize kFull(1440, 900);

QString nameOf(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}
} // namespace

QList<QSize> screens()
{
    return {kFull, QSize(1280, 720)};
}

bool isChild()
{
    return qEnvironmentVariableIsSet(kScreenVariable);
}

QString screenName()
{
    return qEnvironmentVariable(kScreenVariable);
}

void onEachScreen(const QString &testName)
{
    for (const QSize &size : screens()) {
        SCOPED_TRACE(nameOf(size).toStdString());
        std::optional<ScreenModes> modes;
        // The full 1440x900 size is the display's own mode, so it needs no switch.
        if (size != kFull) {
            modes.emplace(size);
            // A failed switch returns from the whole function, skipping later sizes. modes'
            // destructor still puts the display back.
            ASSERT_TRUE(modes->ready() && modes->shrink()) << "the display cannot switch to " << nameOf(size).toStdString();
        }
        const std::optional<int> exitCode = ChildTestRun::run(
            testName, {{QString::fromLatin1(kScreenVariable), nameOf(size)}, {QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")}});
        // A hung child yields no exit code, and that also fails here.
        EXPECT_EQ(exitCode, 0) << "the run at twice the scale on " << nameOf(size).toStdString() << " failed";
    }
}
} // namespace ScaledRun
