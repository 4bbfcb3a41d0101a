// The device watch over a real PulseAudio server that is stopped and started again while the watch
// lives, as a package update or `pulseaudio -k` does on a user's desktop.
#include "platform/linux/PulseMicrophoneService.h"
#include "platform/linux/PulseSourceMirror.h"
#include "platform/linux/gui/LinuxPlatform.h"
#include "support/FrozenSoundServer.h"
#include "support/LogCapture.h"
#include "support/PulseServerOverride.h"
#include "support/QtPrinters.h"
#include "support/RestartableSoundServer.h"
#include "support/SlowSoundServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// What a list of microphones shows: the devices as they were when the watch last reported.
struct WatchedList
{
    PulseMicrophoneService microphones;
    int changes = 0;
    QStringList ids;

    std::unique_ptr<DeviceWatch> watch()
    {
        auto watch = microphones.watchDevices([this] {
            ++changes;
            load();
        });
        load();
        return watch;
    }
    void load()
    {
        ids.clear();
        for (const AudioDevice &device : microphones.devices())
            ids << device.uniqueId;
    }
    bool shows(const QString &id) const { return ids.contains(id); }
    // The service follows the server from when it was made, and a server started since is seen at
    // the watch's next try: the list shows its microphone within a second or so.
    bool comesToShow(const QString &id) const
    {
        return QTest::qWaitFor([&] { return shows(id); }, 20000);
    }
};

QStringList watchLines(const LogCapture &log)
{
    return log.summary().filter(QStringLiteral("device watch"));
}

class PulseDeviceWatchDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop"; }

    RestartableSoundServer server; // not started: each test starts it when it needs it
    LogCapture log;                // before the list: its watch starts, and may log, as it is made
    WatchedList list;
};
} // namespace

TEST_F(PulseDeviceWatchDesktopTest, TheListFollowsTheServerThroughAStopAndAStart)
{
    ASSERT_TRUE(server.start());
    const auto watch = list.watch();
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(list.comesToShow(RestartableSoundServer::microphoneID)) << list.ids.join(u',').toStdString();

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        log.clear();
        server.stop();
        EXPECT_TRUE(QTest::qWaitFor([&] { return list.ids.isEmpty(); }, 20000)) << "the stopped server's devices still show";
        ASSERT_TRUE(server.start());
        EXPECT_TRUE(QTest::qWaitFor([&] { return list.shows(RestartableSoundServer::microphoneID); }, 20000))
            << "the server is back, its microphone is not: " << list.ids.join(u',').toStdString();
        EXPECT_EQ(watchLines(log), QStringList({
                                       QStringLiteral("capture|default|device watch: the sound server went away — trying again every second"),
                                       QStringLiteral("capture|default|device watch: the sound server is reachable"),
                                   }));
    }
}

TEST_F(PulseDeviceWatchDesktopTest, AWatchStartedWithoutAServerShowsTheDevicesOnceOneStarts)
{
    const auto watch = list.watch();
    ASSERT_NE(watch, nullptr) << "a watch waits for a server";
    EXPECT_TRUE(list.ids.isEmpty());
    EXPECT_EQ(list.changes, 0);

    ASSERT_TRUE(server.start());
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.shows(RestartableSoundServer::microphoneID); }, 20000))
        << list.ids.join(u',').toStdString();
    EXPECT_EQ(watchLines(log), QStringList({
                                   QStringLiteral("capture|default|device watch: no sound server — trying again every second"),
                                   QStringLiteral("capture|default|device watch: the sound server is reachable"),
                               }));
}

// While no server answers, the watch knocks calmly (not in a busy loop) and logs nothing per try.
// The socket is held by a listener that lets every connection drop, so each try can be counted.
TEST_F(PulseDeviceWatchDesktopTest, WhileTheServerIsAwayTheWatchTriesAgainAboutOnceASecondWithoutLogging)
{
    ASSERT_TRUE(server.start());
    const auto watch = list.watch();
    ASSERT_TRUE(list.comesToShow(RestartableSoundServer::microphoneID));
    log.clear();
    server.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.ids.isEmpty(); }, 20000));

    QFile::remove(server.socketPath());
    QLocalServer refuser;
    ASSERT_TRUE(refuser.listen(server.socketPath())) << refuser.errorString().toStdString();
    QList<qint64> tries;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&refuser, &QLocalServer::newConnection, [&] {
        while (QLocalSocket *socket = refuser.nextPendingConnection()) {
            tries << clock.elapsed();
            socket->abort();
            socket->deleteLater();
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return tries.size() >= 3; }, 20000)) << tries.size() << " tries";
    // The tries are a second apart on the watch's own thread; seen here they may come late by
    // whatever this loop was doing, so only a busy loop (milliseconds apart) can fail this.
    for (qsizetype i = 1; i < tries.size(); ++i)
        EXPECT_GE(tries[i] - tries[i - 1], 300) << "try " << i << " came too soon";
    EXPECT_EQ(watchLines(log), QStringList(QStringLiteral(
                                   "capture|default|device watch: the sound server went away — trying again every second")));
    refuser.close();
}

// Destroyed while it waits to try again (a timer armed on its loop), the watch frees everything and
// reports nothing more.
TEST_F(PulseDeviceWatchDesktopTest, AWatchDestroyedWhileWaitingForTheServerReportsNothingMore)
{
    ASSERT_TRUE(server.start());
    auto watch = list.watch();
    ASSERT_TRUE(list.comesToShow(RestartableSoundServer::microphoneID));
    server.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.ids.isEmpty(); }, 20000));
    watch.reset();
    const int changes = list.changes;
    ASSERT_TRUE(server.start()); // runs the event loop until the server lists its microphone
    EXPECT_EQ(list.changes, changes);
}

// A server that keeps its connections but answers nothing (halted with SIGSTOP, as a hung one
// behaves): neither a list that opens nor a first question waits on it; once a fresh question
// goes unanswered its devices count as gone (what it listed before stays, only to name them), and
// they come back when it goes on.
TEST_F(PulseDeviceWatchDesktopTest, AServerThatStopsAnsweringCountsAsGoneUntilItAnswersAgain)
{
    using namespace std::chrono_literals;
    ASSERT_TRUE(server.start());
    const auto watch = list.watch();
    ASSERT_TRUE(list.comesToShow(RestartableSoundServer::microphoneID)) << list.ids.join(u',').toStdString();
    log.clear();

    FrozenSoundServer frozen(server.processId());
    ASSERT_TRUE(frozen.isFrozen());
    std::unique_ptr<DeviceWatch> opened;
    EXPECT_TRUE(frozen.answersWithin(5s, [&] { opened = list.microphones.watchDevices([] {}); }))
        << "a list that opens waited on the server";
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.ids.isEmpty(); }, 10000)) << list.ids.join(u',').toStdString();
    EXPECT_FALSE(list.microphones.soundServerAnswers()) << "the list is empty for want of an answer";
    const auto before = list.microphones.devicesBeforeSilence();
    EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](const AudioDevice &device) {
        return device == AudioDevice{RestartableSoundServer::microphoneID, QStringLiteral("RestartableMicrophone")};
    }));
    PulseMicrophoneService firstAsked;
    std::vector<AudioDevice> devices{{QStringLiteral("placeholder"), {}}};
    EXPECT_TRUE(frozen.answersWithin(5s, [&] { devices = firstAsked.devices(); })) << "a first question waited on the server";
    EXPECT_TRUE(devices.empty());

    frozen.thaw();
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.shows(RestartableSoundServer::microphoneID); }, 20000))
        << "the server goes on, its microphone does not show: " << list.ids.join(u',').toStdString();
    EXPECT_TRUE(list.microphones.soundServerAnswers());
    EXPECT_TRUE(list.microphones.devicesBeforeSilence().empty());
    EXPECT_EQ(watchLines(log), QStringList({
                                   QStringLiteral("capture|default|device watch: the sound server does not answer — its "
                                                  "devices count as gone until it does"),
                                   QStringLiteral("capture|default|device watch: the sound server answers again"),
                               }));
}

// The microphones are followed from when the platform is made (the application's start), not from
// the first question: whoever asks later finds what the server said by then. Shown by moving the
// sound-server lookup elsewhere after the platform was made: only a watch that started before
// still lists the server's microphone.
TEST_F(PulseDeviceWatchDesktopTest, TheMicrophonesAreFollowedFromWhenThePlatformIsMade)
{
    ASSERT_TRUE(server.start());
    const CapturePlatform platform = LinuxPlatform::capture();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PulseServerOverride elsewhere(dir.filePath(QStringLiteral("no-server")));
    const auto listed = [&] {
        for (const AudioDevice &device : platform.microphones->devices()) {
            if (device.uniqueId == RestartableSoundServer::microphoneID)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(listed, 20000)) << "the watch did not start with the platform";
}

// A listener may end the mirror (its watch held the last owner): the other listeners of that round
// are still told, while the mirror lives, and the mirror ends after them.
TEST_F(PulseDeviceWatchDesktopTest, AListenerThatEndsTheMirrorLeavesItAliveForTheRestOfTheRound)
{
    ASSERT_TRUE(server.start());
    std::shared_ptr<PulseSourceMirror> mirror = PulseSourceMirror::start();
    ASSERT_NE(mirror, nullptr);
    const std::weak_ptr<PulseSourceMirror> weak = mirror;
    int told = 0;
    bool aliveWhenTold = false;
    mirror->addListener([&] { mirror.reset(); });
    mirror->addListener([&] {
        ++told;
        aliveWhenTold = !weak.expired();
    });
    // The first list is a change: the listeners are told of it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return weak.expired(); }, 20000)) << "the listeners were not told";
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(aliveWhenTold);
}

// The number of the sources tells whether the devices are those of an earlier moment: a server
// that falls silent and answers again with the same sources has not changed them; a server that
// goes away, and one that comes back, has.
TEST_F(PulseDeviceWatchDesktopTest, TheSourcesNumberChangesWithTheSourcesNotWithASilence)
{
    ASSERT_TRUE(server.start());
    const auto watch = list.watch();
    ASSERT_TRUE(list.comesToShow(RestartableSoundServer::microphoneID)) << list.ids.join(u',').toStdString();
    const std::uint64_t listed = list.microphones.sourcesGeneration();

    {
        FrozenSoundServer frozen(server.processId());
        ASSERT_TRUE(frozen.isFrozen());
        const auto opened = list.microphones.watchDevices([] {}); // asks afresh, and is left unanswered
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list.microphones.soundServerAnswers(); }, 10000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.microphones.soundServerAnswers() && list.shows(RestartableSoundServer::microphoneID); },
                                20000));
    EXPECT_EQ(list.microphones.sourcesGeneration(), listed) << "a silence counted as a change of the sources";

    server.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.ids.isEmpty(); }, 20000));
    const std::uint64_t gone = list.microphones.sourcesGeneration();
    EXPECT_NE(gone, listed) << "the server went with its microphone";
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(list.comesToShow(RestartableSoundServer::microphoneID));
    EXPECT_NE(list.microphones.sourcesGeneration(), gone) << "the server came back with its microphone";
}

// On a server that answers every request 700 ms late, a microphone plugged in or unplugged changes
// the number of the sources, and the watch's own listing since that change says what the
// microphone check would: authorized while an input is left, unavailable once none is.
TEST_F(PulseDeviceWatchDesktopTest, OnASlowServerTheListingSinceAChangeSaysWhatTheCheckWould)
{
    using Mic = PermissionBackend::MicrophoneAuthorization;
    using namespace std::chrono_literals;
    ASSERT_TRUE(server.start());
    SlowSoundServer slow(server.socketPath(), 700ms);
    ASSERT_TRUE(slow.isListening());
    PulseMicrophoneService microphones;
    const auto listedSince = [&](std::uint64_t since) {
        return microphones.listedSince(since, std::chrono::steady_clock::now() + 10s);
    };
    ASSERT_EQ(listedSince(microphones.sourcesGeneration()), Mic::authorized);

    struct Step
    {
        const char *name;
        QStringList pactl;
        Mic said;
    };
    const Step steps[] = {
        {"a second microphone plugged in", {"load-module", "module-null-source", "source_name=second_mic"}, Mic::authorized},
        {"the first unplugged", {"unload-module", "module-remap-source"}, Mic::authorized},
        {"the only one left unplugged", {"unload-module", "module-null-source"}, Mic::unavailable},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const std::uint64_t before = microphones.sourcesGeneration();
        ASSERT_TRUE(server.pactl(step.pactl));
        ASSERT_TRUE(QTest::qWaitFor([&] { return microphones.sourcesGeneration() != before; }, 20000));
        EXPECT_EQ(listedSince(microphones.sourcesGeneration()), step.said);
    }
}
