// The microphone picker over the desktop's real sound server: a source added while the settings
// window is open shows up at once (the server's own announcement, no reopening), and goes again.
#include "common/Text.h"
#include "platform/linux/PulseMicrophoneService.h"
#include "settings/CaptureSection.h"
#include "settings/MicrophonePicker.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsView.h"
#include "support/RestartableSoundServer.h"
#include "support/SettingsTestBed.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {
std::optional<QString> pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The settings window on screen, its microphones those of the sound server this process reaches.
struct OpenSettings
{
    SettingsTestBed bed;
    PulseMicrophoneService microphones;
    SettingsView view{withMicrophones(bed.services(), microphones)};

    OpenSettings()
    {
        view.resize(SettingsView::kWidth, 720);
        view.show();
    }
    static SettingsServices withMicrophones(SettingsServices services, MicrophoneService &microphones)
    {
        services.microphones = &microphones;
        return services;
    }
    MicrophonePicker *picker() const { return view.captureSection()->microphonePicker(); }
};
} // namespace

TEST(MicrophoneListDesktopTest, ASourceAddedWhileTheWindowIsOpenAppearsInThePicker)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
    OpenSettings settings;
    MicrophonePicker *picker = settings.picker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->entryIDs().contains(QStringLiteral("lumko_mic")); }, 10000))
        << picker->entryIDs().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(picker->entryIDs().contains(QStringLiteral("lumko_sink.monitor"))) << "monitors are not microphones";

    // A second microphone: a null sink's monitor remapped as a source.
    const auto sink = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=settings_extra_sink"),
                             QStringLiteral("sink_properties=device.description=ExtraSpeaker")});
    ASSERT_TRUE(sink);
    const auto source = pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                               QStringLiteral("master=settings_extra_sink.monitor"), QStringLiteral("source_name=settings_extra_mic"),
                               QStringLiteral("source_properties=device.description=ExtraMicrophone")});
    ASSERT_TRUE(source);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker->entryIDs().contains(QStringLiteral("settings_extra_mic")); }, 10000))
        << picker->entryIDs().join(QLatin1Char(',')).toStdString();
    EXPECT_GE(picker->findText(Text::directionIsolated(QStringLiteral("ExtraMicrophone"))), 0);

    // Chosen, then unplugged: it stays chosen and shows as not connected.
    picker->activated(picker->findData(QStringLiteral("settings_extra_mic")));
    pactl({QStringLiteral("unload-module"), *source});
    pactl({QStringLiteral("unload-module"), *sink});
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker->currentText().contains(QStringLiteral("not connected")); }, 10000))
        << picker->currentText().toStdString();
    EXPECT_EQ(settings.bed.preferences->microphoneDeviceID(), QStringLiteral("settings_extra_mic"));
}

// The sound server is restarted while the settings window is open (a package update, `pulseaudio
// -k`), or only started after the window opened: the picker and the Microphone Source row show
// its microphone again as soon as it is back, without reopening the window.
TEST(MicrophoneListDesktopTest, ASoundServerRestartedWhileTheWindowIsOpenShowsItsMicrophoneAgain)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
    RestartableSoundServer server; // stopped: the window opens without any sound server
    OpenSettings settings;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings.view));
    MicrophonePicker *picker = settings.picker();
    SettingsRow *row = settings.view.captureSection()->microphoneRow();
    const QString noMicrophone = QStringLiteral("No microphone found — plug one in, or start your sound server.");
    const QString microphone = QStringLiteral("Input device used to record your narration.");
    const auto shows = [&](const QString &description) {
        return QTest::qWaitFor(
            [&] {
                return picker->entryIDs().contains(RestartableSoundServer::microphoneID) == (description == microphone)
                       && row->description() == description;
            },
            20000);
    };
    EXPECT_TRUE(shows(noMicrophone)) << row->description().toStdString() << " | " << picker->entryIDs().join(u',').toStdString();

    for (const char *step : {"started after the window opened", "restarted"}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(server.start());
        EXPECT_TRUE(shows(microphone)) << row->description().toStdString() << " | " << picker->entryIDs().join(u',').toStdString();
        server.stop();
        EXPECT_TRUE(shows(noMicrophone)) << row->description().toStdString() << " | " << picker->entryIDs().join(u',').toStdString();
    }
}
