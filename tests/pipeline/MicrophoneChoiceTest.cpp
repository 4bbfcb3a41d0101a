#include "pipeline/MicrophoneChoice.h"
#include "support/FakeCapturePlatform.h"

#include <gtest/gtest.h>

namespace {
// The stored microphone while it is plugged in; otherwise the system default, which lists as
// "System Default" (""). A server that does not answer cannot say whether the stored one is gone:
// it stays chosen, by the name the server gave it last, and nothing stands in for it.
TEST(MicrophoneChoice, TheStoredMicrophoneWhileItIsThereElseTheDefault)
{
    struct Case
    {
        const char *name;
        QString stored;
        bool defaultExists;
        bool serverAnswers;
        std::optional<QString> device;
        bool fellBack;
        QString listed;
        std::optional<AudioDevice> unconfirmed;
    };
    const QString headset = QStringLiteral("usb-headset");
    const Case cases[] = {
        {"nothing stored", QString(), true, true, QStringLiteral("mic-a"), false, QString(), {}},
        {"stored and plugged in", QStringLiteral("mic-b"), true, true, QStringLiteral("mic-b"), false, QStringLiteral("mic-b"), {}},
        {"stored and gone", headset, true, true, QStringLiteral("mic-a"), true, QString(), {}},
        {"stored and gone, no input at all", headset, false, true, std::nullopt, true, QString(), {}},
        {"nothing stored, no answer", QString(), true, false, std::nullopt, false, QString(), {}},
        {"stored, no answer", QStringLiteral("mic-b"), true, false, std::nullopt, false, QStringLiteral("mic-b"),
         AudioDevice{QStringLiteral("mic-b"), QStringLiteral("Microphone B")}},
        {"stored but never listed, no answer", headset, true, false, std::nullopt, false, headset, AudioDevice{headset, headset}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeMicrophoneService microphones;
        if (!c.defaultExists)
            microphones.defaultId.reset();
        if (!c.serverAnswers)
            microphones.stopAnswering();
        const MicrophoneChoice choice = MicrophoneChoice::resolve(microphones, c.stored);
        EXPECT_EQ(choice.device() ? std::optional(choice.device()->uniqueId) : std::nullopt, c.device);
        EXPECT_EQ(choice.fellBack(), c.fellBack);
        EXPECT_EQ(choice.listedID(), c.listed);
        EXPECT_EQ(choice.unconfirmed(), c.unconfirmed);
    }
}
} // namespace
