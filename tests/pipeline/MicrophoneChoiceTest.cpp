#include "pipeline/MicrophoneChoice.h"
#include "support/FakeCapturePlatform.h"

#include <gtest/gtest.h>

namespace {
// The stored microphone while it is plugged in; otherwise the system default, which lists as
// "System Default" ("").
TEST(MicrophoneChoice, TheStoredMicrophoneWhileItIsThereElseTheDefault)
{
    struct Case
    {
        const char *name;
        QString stored;
        bool defaultExists;
        std::optional<QString> device;
        bool fellBack;
        QString listed;
    };
    const Case cases[] = {
        {"nothing stored", QString(), true, QStringLiteral("mic-a"), false, QString()},
        {"stored and plugged in", QStringLiteral("mic-b"), true, QStringLiteral("mic-b"), false, QStringLiteral("mic-b")},
        {"stored and gone", QStringLiteral("usb-headset"), true, QStringLiteral("mic-a"), true, QString()},
        {"stored and gone, no input at all", QStringLiteral("usb-headset"), false, std::nullopt, true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeMicrophoneService microphones;
        if (!c.defaultExists)
            microphones.defaultId.reset();
        const MicrophoneChoice choice = MicrophoneChoice::resolve(microphones, c.stored);
        EXPECT_EQ(choice.device() ? std::optional(choice.device()->uniqueId) : std::nullopt, c.device);
        EXPECT_EQ(choice.fellBack(), c.fellBack);
        EXPECT_EQ(choice.listedID(), c.listed);
    }
}
} // namespace
