/*
 * Checks the plain-text diagnostic report built from an Inputs record: its exact layout, how each
 * line reads when values are missing, and how the hot key, microphone and crash-report lines
 * follow from shortcut state, sound-server state and the last crash event. The fixture points
 * crash reporting at a settings file in a fresh temporary folder and empties the shared log store
 * before each test. Each report therefore starts with no crash ID and no log entries. Tests split
 * the report on newlines and check fixed positions: two header lines, then sections that each
 * follow a blank line and a heading.
 */
#include "app/CrashReporting.h"
#include "app/DiagnosticReport.h"
#include "app/GlobalShortcuts.h"

#include "BuildInfo.h"
#include "common/Log.h"
#include "common/LogStore.h"
#include "common/UserDefaults.h"
#include "support/FakeGlobalShortcut.h"
#include "support/QtPrinters.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace {
using namespace DiagnosticReport;

struct DiagnosticReportTest : ::testing::Test
{
    // Owns the folder that holds the settings file; QTemporaryDir removes it when the fixture is
    // destroyed, so stored settings never carry over between tests.
    QTemporaryDir dir;
    // Built in SetUp from a path inside dir; CrashReporting only borrows the raw pointer, so
    // TearDown must hand it back before this member is destroyed.
    std::unique_ptr<UserDefaults> defaults;

    void SetUp() override
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.json")));
        CrashReporting::setUserDefaultsForTesting(defaults.get());
        // Clears any crash event ID left by another test, so the Support section reads (none this
        // launch) unless a test sends events itself.
        CrashReporting::resetForTesting();
        // Drops entries logged by earlier tests, so the log section and recentLogEntries see only
        // this test's lines.
        LogStore::instance().clearForTesting();
        // A no-op sink keeps log calls from printing, while the store still keeps the entries that
        // the log test reads back.
        LogStore::instance().setSinkForTesting([](LogLevel, const QString &, const QString &) {});
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order; the defaults pointer is cleared here because the fixture
        // members are destroyed only after TearDown returns.
        LogStore::instance().setSinkForTesting(nullptr);
        CrashReporting::resetForTesting();
        CrashReporting::setUserDefaultsForTesting(nullptr);
    }

    // Baseline inputs whose values give the exact report of the first test; the other tests copy
    // it and change only the fields they examine.
    static Inputs inputs()
    {
        Inputs in;
        in.screenRecordingStatus = QStringLiteral("granted");
        in.microphoneStatus = PermissionStatus::denied;
        in.hotKeyState = QStringLiteral("hot key taken by another program");
        in.microphoneDeviceID = QStringLiteral("alsa_input.usb-Blue_Yeti-00.analog-stereo");
        // Resolves only the stored device ID to a display name; any other ID yields nullopt, which
        // the report shows as not connected.
        in.microphoneName = [](const QString &id) -> std::optional<QString> {
            if (id == QLatin1String("alsa_input.usb-Blue_Yeti-00.analog-stereo"))
                return QStringLiteral("Yeti Stereo Microphone");
            return std::nullopt;
        };
        in.hotKeyText = QStringLiteral("Super+Shift+R");
        in.defaultOutputMode = QStringLiteral("Explain");
        return in;
    }
};

// Reads the running kernel's release so the expected second header line matches whatever machine
// runs the test.
QString kernelRelease()
{
    utsname names{};
    uname(&names);
    return QString::fromLocal8Bit(names.release);
}
} // namespace

TEST_F(DiagnosticReportTest, WholeReportWithoutLogLinesOrCrashReport)
{
    // Expected report: app name with version and build number from BuildInfo, the kernel line,
    // then fixed sections ending in a log section that shows (no entries) because SetUp cleared
    // the store.
    const QString expected = QStringLiteral("Lumko ") + QString::fromUtf8(BuildInfo::shortVersion) + QStringLiteral(" (build ")
        + QString::fromUtf8(BuildInfo::buildNumber) + QStringLiteral(")\n") + QStringLiteral("Linux ") + kernelRelease()
        + QStringLiteral("\n"
                         "\n"
                         "Permissions:\n"
                         "  Screen Recording: granted\n"
                         "  Microphone:       denied\n"
                         "  Accessibility:    hot key taken by another program\n"
                         "\n"
                         "Capture:\n"
                         "  Microphone: Yeti Stereo Microphone\n"
                         "  Hotkey:     Super+Shift+R\n"
                         "\n"
                         "Output:\n"
                         "  Default mode: Explain\n"
                         "\n"
                         "Support:\n"
                         "  Crash report ID: (none this launch)\n"
                         "\n"
                         "Recent log entries (last 60s, level=notice+) \u2014 REVIEW BEFORE SHARING:\n"
                         "  (no entries)");
    EXPECT_EQ(buildDiagnosticReport(inputs()), expected);
}

TEST_F(DiagnosticReportTest, ValuesOwnedElsewhere)
{
    Inputs in = inputs();
    // An ID the name lookup does not know, so the Capture line falls back to Not connected and
    // shows the stored ID.
    in.microphoneDeviceID = QStringLiteral("alsa_input.gone");
    in.hotKeyText = std::nullopt;
    const QStringList lines = buildDiagnosticReport(in).split(QLatin1Char('\n'));
    // Index 9 is the Capture microphone line: header at 0 and 1, a blank, the Permissions heading
    // and its three lines at 3 to 6, a blank, then the Capture heading at 8.
    EXPECT_EQ(lines[9], QStringLiteral("  Microphone: Not connected (stored: alsa_input.gone)"));
    EXPECT_EQ(lines[10], QStringLiteral("  Hotkey:     (none)"));

    // The chord in use, as the user changed or cleared it.
    GlobalShortcuts shortcuts(*defaults, [] { return std::make_unique<FakeGlobalShortcut>(); });
    // With an empty settings file the stored chord is the default one, which renders as
    // Super+Shift+R.
    EXPECT_EQ(hotKeyText(shortcuts), QStringLiteral("Super+Shift+R"));
    shortcuts.setShortcut(ShortcutName::toggleRecording(), KeyChord(Qt::ControlModifier | Qt::AltModifier, Qt::Key_F5));
    EXPECT_EQ(hotKeyText(shortcuts), QStringLiteral("Ctrl+Alt+F5"));
    // Clearing the chord makes hotKeyText return nullopt rather than an empty string; the report
    // turns that into (none).
    shortcuts.setShortcut(ShortcutName::toggleRecording(), std::nullopt);
    EXPECT_EQ(hotKeyText(shortcuts), std::nullopt);

    // An empty device ID stands for the system default and is shown as System Default.
    EXPECT_EQ(microphoneDescription(QString(), in.microphoneName), QStringLiteral("System Default"));
    // A missing version or build number is replaced by a question mark, so the header never has a
    // gap.
    EXPECT_EQ(appVersionString(QStringLiteral("1.4.0"), QString()), QStringLiteral("1.4.0 (build ?)"));
    EXPECT_EQ(appVersionString(QString(), QStringLiteral("12")), QStringLiteral("? (build 12)"));

    // The identifier of the last event that went out.
    CrashEvent first;
    // Each event gets a fresh ID from newID, so the two events differ and the test can tell which
    // one the report shows.
    first.eventID = CrashEvent::newID();
    CrashEvent second;
    second.eventID = CrashEvent::newID();
    // After two events the Support line at index 16 shows only the later ID, so each event
    // replaces the one before it.
    CrashReporting::eventHook(first);
    CrashReporting::eventHook(second);
    EXPECT_EQ(buildDiagnosticReport(in).split(QLatin1Char('\n'))[16], QStringLiteral("  Crash report ID: ") + second.eventID);
}

TEST_F(DiagnosticReportTest, TheAccessibilityLineSaysWhetherLumkoHoldsTheHotKey)
{
    using Outcome = GlobalShortcut::GrabOutcome;
    // Each case pairs what the fake grab answers, and whether the chord is cleared, with the
    // Accessibility text it should produce.
    struct Case
    {
        Outcome answer;
        bool cleared;
        QString expected;
    };
    const Case cases[] = {
        {Outcome::grabbed, false, QStringLiteral("hot key held")},
        {Outcome::taken, false, QStringLiteral("hot key taken by another program")},
        {Outcome::failed, false, QStringLiteral("hot key refused by the desktop")},
        {Outcome::grabbed, true, QStringLiteral("no hot key")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // The factory captures c by reference; it runs while this iteration's c is alive, so each
        // fake answers with this case's outcome.
        GlobalShortcuts shortcuts(*defaults, [&c] {
            auto grab = std::make_unique<FakeGlobalShortcut>();
            grab->answer = c.answer;
            return grab;
        });
        // A cleared chord decides the line by itself: with no chord it reads no hot key even
        // though the fake would report grabbed.
        shortcuts.setShortcut(ShortcutName::toggleRecording(),
                              c.cleared ? std::nullopt : std::optional(KeyChord::defaultRecording()));
        // The handler is registered before hotKeyState is read, so the state reflects the grab
        // made for this case's chord.
        shortcuts.onKeyDown(ShortcutName::toggleRecording(), [] {});
        Inputs in = inputs();
        in.hotKeyState = hotKeyState(shortcuts);
        // Index 6 is the Accessibility line of the Permissions section.
        EXPECT_EQ(buildDiagnosticReport(in).split(QLatin1Char('\n'))[6], QStringLiteral("  Accessibility:    ") + c.expected);
    }
}

// The two microphone lines say what the settings say: while the sound server does not answer, or
// its first list is on its way, the status follows the list and the chosen microphone keeps the
// name the server gave it last, as in the picker.
TEST_F(DiagnosticReportTest, TheMicrophoneLinesSayWhatTheSoundServerSays)
{
    using P = PermissionStatus;
    // answers sets soundServerAnswers, firstListPending sets firstListPending, and silent sets
    // neither but supplies the list seen before the silence.
    enum class Server { answers, silent, firstListPending };
    const AudioDevice probe{QStringLiteral("probemic"), QStringLiteral("Probe Microphone")};
    struct Case
    {
        const char *what;
        Server server;
        P checked;
        QString stored;
        bool listed; // the stored microphone is in the server's list
        QString statusLine;
        QString deviceLine;
    };
    // Example, the fourth case: the server is silent, the status was granted when checked, and
    // probemic is in the remembered list, so the status reads notAnswering and the device line
    // uses the last known name plus the not-answering suffix. Only notDetermined survives a silent
    // server.
    const Case cases[] = {
        {"answering, chosen one there", Server::answers, P::granted, probe.uniqueId, true, "granted", "Probe Microphone"},
        {"answering, chosen one unplugged", Server::answers, P::granted, probe.uniqueId, false, "granted",
         "Not connected (stored: probemic)"},
        {"answering, none at all", Server::answers, P::unavailable, QString(), false, "unavailable", "System Default"},
        {"silent, checked before the hang", Server::silent, P::granted, probe.uniqueId, false, "notAnswering",
         "Probe Microphone (the sound server isn\u2019t answering)"},
        {"silent, a chosen one it never named", Server::silent, P::notAnswering, QStringLiteral("othermic"), false,
         "notAnswering", "othermic (the sound server isn\u2019t answering)"},
        {"silent, the system default", Server::silent, P::unavailable, QString(), false, "notAnswering",
         "System Default (the sound server isn\u2019t answering)"},
        {"silent, access never given", Server::silent, P::notDetermined, QString(), false, "notDetermined",
         "System Default (the sound server isn\u2019t answering)"},
        {"first list on its way", Server::firstListPending, P::notAnswering, probe.uniqueId, false, "notAnswering",
         "probemic (still asking the sound server)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Inputs in = inputs();
        in.microphoneStatus = c.checked;
        in.microphoneDeviceID = c.stored;
        // The lambda captures c by reference and is used only within this iteration; it names the
        // probe only when the case marks it as listed.
        in.microphoneName = [&](const QString &id) -> std::optional<QString> {
            if (c.listed && id == probe.uniqueId)
                return probe.localizedName;
            return std::nullopt;
        };
        in.soundServerAnswers = c.server == Server::answers;
        in.firstListPending = c.server == Server::firstListPending;
        // Only the silent cases remember the probe from an earlier list; the pending case has no
        // list, so its device line shows the raw stored ID.
        if (c.server == Server::silent)
            in.devicesBeforeSilence = {probe};
        const QStringList lines = buildDiagnosticReport(in).split(QLatin1Char('\n'));
        // Index 5 is the microphone status in Permissions, and index 9 is the microphone line in
        // Capture.
        EXPECT_EQ(lines[5], QStringLiteral("  Microphone:       ") + c.statusLine);
        EXPECT_EQ(lines[9], QStringLiteral("  Microphone: ") + c.deviceLine);
    }
}

TEST_F(DiagnosticReportTest, LogSectionHasTheLastMinuteAtNoticeAndAbove)
{
    // Brackets the logging calls so each entry's timestamp can be checked to fall between these
    // two instants.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // Info and debug are below notice, so these two entries must be left out of the results.
    Log::state().info("progress detail");
    Log::hotkey().debug("call trace");
    Log::hotkey().notice("all gates passed — presenting area selector");
    // The private argument is rendered as <private>, so the path passed here never reaches the
    // report.
    Log::capture().error("writer failed — %1", Log::priv(QStringLiteral("/home/ada/.cache/Lumko/tmp/lumko-1.mov")));
    // The path inside the format text is shortened to its last component, while the public
    // argument 3 is printed as is.
    Log::processing().fault("working folder lost at /srv/data/x — %1 frames", Log::pub(3));
    const QDateTime after = QDateTime::currentDateTimeUtc();

    // Of the five calls, only the three at notice or above remain, oldest first.
    const QStringList entries = recentLogEntries(60);
    ASSERT_EQ(entries.size(), 3);
    // Captures the UTC timestamp with milliseconds, the category, the level name and the message.
    const QRegularExpression shape(QStringLiteral(R"(^\[(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)\] \[(\w+)\] \[(\w+)\] (.*)$)"));
    const QStringList expected[] = {
        {"hotkey", "NOTICE", "all gates passed — presenting area selector"},
        {"capture", "ERROR", "writer failed — <private>"},
        {"processing", "FAULT", "working folder lost at x — 3 frames"},
    };
    for (int i = 0; i < 3; ++i) {
        const QRegularExpressionMatch m = shape.match(entries[i]);
        ASSERT_TRUE(m.hasMatch()) << entries[i].toStdString();
        const QDateTime time = QDateTime::fromString(m.captured(1), Qt::ISODateWithMs);
        // One millisecond of slack on each side allows for the stored time being cut to whole
        // milliseconds.
        EXPECT_GE(time, before.addMSecs(-1));
        EXPECT_LE(time, after.addMSecs(1));
        EXPECT_EQ((QStringList{m.captured(2), m.captured(3), m.captured(4)}), expected[i]);
    }

    const QStringList report = buildDiagnosticReport(inputs()).split(QLatin1Char('\n'));
    // The 19 lines up to and including the log heading, plus one line per entry: 22 in all,
    // because the three entries replace (no entries).
    ASSERT_EQ(report.size(), 19 + 3);
    // Each entry is indented by two spaces, and the first one sits at index 19, right after the
    // log heading.
    EXPECT_EQ(report[19], QStringLiteral("  ") + entries[0]);
    EXPECT_EQ(report.last(), QStringLiteral("  ") + entries[2]);
    EXPECT_FALSE(report.join(QLatin1Char('\n')).contains(QStringLiteral("/home")));

    // A minute later they have left the window.
    EXPECT_TRUE(recentLogEntries(60, after.addSecs(61)).isEmpty());
    // At after+59s the 60-second window starts at after-1s, before the entries were written, so
    // all three remain; at after+61s it starts after them.
    EXPECT_EQ(recentLogEntries(60, after.addSecs(59)).size(), 3);
}
