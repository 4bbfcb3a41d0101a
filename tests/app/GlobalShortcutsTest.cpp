/*
 * Checks how GlobalShortcuts keeps one chord per name in UserDefaults, grabs it only once an
 * action is registered, and reports each grab result through signals, log lines and the
 * accessibility flag of a PermissionsManager. The fixture's create() builds a new
 * PermissionsManager and GlobalShortcuts over the same defaults file, so a second call acts as a
 * new start that rereads stored chords. GlobalShortcuts makes each grabber through a factory
 * lambda. Every grabber is a FakeGlobalShortcut that takes its answer from nextAnswer, is exposed
 * as grab, and records each request as text in calls. Tests drive it by setting chords, starting
 * and stopping recorders, pressing the fake key and making the fake lose its grab.
 */
#include "app/GlobalShortcuts.h"
#include "app/PermissionsManager.h"
#include "common/UserDefaults.h"
#include "support/FakeAppWindows.h"
#include "support/FakeGlobalShortcut.h"
#include "support/FakePermissionBackend.h"
#include "support/LogCapture.h"
#include "support/ManualTimerSource.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Outcome = GlobalShortcut::GrabOutcome;

namespace {
const ShortcutName &kName = ShortcutName::toggleRecording();
const KeyChord kCtrlAltK{Qt::ControlModifier | Qt::AltModifier, Qt::Key_K};
// Tests read and write this defaults key directly, to see what GlobalShortcuts stored for kName or
// to plant a value before create().
const QString kKey = QStringLiteral("qm.shortcut.toggleRecording");

class GlobalShortcutsTest : public ::testing::Test
{
protected:
    // The settings file lives in dir, so without a valid temporary directory every defaults read
    // and write would go nowhere.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Calling this again replaces both objects while defaults keeps its file, which is how tests
    // check what survives a restart.
    GlobalShortcuts &create()
    {
        auto backend = std::make_unique<FakePermissionBackend>();
        // Kept as a raw pointer because ownership moves into the manager on the next line; it
        // stays valid only until the next create().
        permissionBackend = backend.get();
        permissions = std::make_unique<PermissionsManager>(*defaults, std::move(backend), std::make_unique<FakeAppWindows>(), timers);
        // The factory runs only when GlobalShortcuts wants a grabber. Each product copies
        // nextAnswer at that moment and becomes grab, so setting nextAnswer before create()
        // decides how the first grab ends.
        shortcuts = std::make_unique<GlobalShortcuts>(*defaults, [this] {
            auto made = std::make_unique<FakeGlobalShortcut>();
            made->answer = nextAnswer;
            grab = made.get();
            return made;
        }, permissions.get());
        return *shortcuts;
    }

    // Registers an action that counts key-downs.
    void registerAction() { shortcuts->onKeyDown(kName, [this] { ++keyDowns; }); }

    // Declaration order matters: dir must exist before defaults builds its path from it, and
    // because members are destroyed in reverse order, shortcuts and permissions go before the
    // defaults and timers they were given.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.json")));
    ManualTimerSource timers;
    FakePermissionBackend *permissionBackend = nullptr;
    std::unique_ptr<PermissionsManager> permissions;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    // Stays nullptr until the factory first runs, which lets a test prove that no grabber was
    // made.
    FakeGlobalShortcut *grab = nullptr;
    Outcome nextAnswer = Outcome::grabbed;
    int keyDowns = 0;
};

// The default chord reaches defaults only when the name is first read, and a chord the user set is
// never replaced by it at a later start.
TEST_F(GlobalShortcutsTest, DefaultIsWrittenOnceOnFirstUse)
{
    create();
    EXPECT_FALSE(defaults->contains(kKey)) << "nothing written before the name is used";
    EXPECT_EQ(shortcuts->shortcut(kName), KeyChord::defaultRecording());
    EXPECT_EQ(defaults->stringValue(kKey), QStringLiteral("Super+Shift+R"));
    EXPECT_EQ(shortcuts->displayText(kName), QStringLiteral("Super+Shift+R"));

    // A chord the user chose survives a new start; the default never overwrites it.
    shortcuts->setShortcut(kName, kCtrlAltK);
    // Second create() stands for a restart over the same settings file.
    create();
    EXPECT_EQ(shortcuts->shortcut(kName), kCtrlAltK);
}

// Clearing stores empty text rather than removing the key. The next start therefore sees a present
// but empty value and keeps the name unbound instead of writing the default.
TEST_F(GlobalShortcutsTest, ClearedChordStaysClearedAndNothingIsGrabbed)
{
    create();
    registerAction();
    ASSERT_TRUE(grab->isGrabbed());
    QSignalSpy changed(shortcuts.get(), &GlobalShortcuts::shortcutChanged);
    shortcuts->setShortcut(kName, std::nullopt);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(defaults->stringValue(kKey), QString());
    EXPECT_FALSE(grab->isGrabbed());
    // With no chord the outcome is nothingToGrab, neither grabbed nor refused.
    EXPECT_EQ(shortcuts->grabOutcome(kName), Outcome::nothingToGrab);
    EXPECT_FALSE(grab->press());

    // The next start: still cleared, nothing grabbed, the action never runs.
    create();
    registerAction();
    EXPECT_EQ(shortcuts->shortcut(kName), std::nullopt);
    EXPECT_EQ(shortcuts->displayText(kName), std::nullopt);
    // Even with no chord, registering an action makes a grabber, which is asked to grab "none",
    // and presses never reach the action.
    EXPECT_EQ(grab->calls, QStringList{QStringLiteral("grab none")});
    EXPECT_FALSE(grab->press());
    EXPECT_EQ(keyDowns, 0);
}

TEST_F(GlobalShortcutsTest, KeyDownRunsTheAction)
{
    create();
    registerAction();
    EXPECT_EQ(grab->calls, QStringList{QStringLiteral("grab Super+Shift+R")});
    ASSERT_TRUE(grab->press());
    ASSERT_TRUE(grab->press());
    EXPECT_EQ(keyDowns, 2);
    // A successful grab sets the fake backend's trusted flag, so accessibility counts as granted.
    EXPECT_TRUE(permissionBackend->trusted) << "a grabbed hot key is accessibility granted";
}

// Order check: the new chord is written to defaults before grabOutcomeChanged fires, and the old
// chord is ungrabbed before the new one is grabbed.
TEST_F(GlobalShortcutsTest, NewChordIsStoredThenGrabbedInPlaceOfTheOld)
{
    create();
    registerAction();
    grab->calls.clear();
    QString storedWhenGrabbed;
    // The slot records what defaults held at the instant the signal fired, which is what proves
    // the store came first.
    QObject::connect(shortcuts.get(), &GlobalShortcuts::grabOutcomeChanged,
                     [this, &storedWhenGrabbed] { storedWhenGrabbed = defaults->stringValue(kKey).value_or(QString()); });
    shortcuts->setShortcut(kName, kCtrlAltK);
    EXPECT_EQ(grab->calls, (QStringList{QStringLiteral("ungrab Super+Shift+R"), QStringLiteral("grab Ctrl+Alt+K")}));
    EXPECT_EQ(storedWhenGrabbed, QStringLiteral("Ctrl+Alt+K")) << "stored first";
    EXPECT_EQ(grab->chord(), kCtrlAltK);
}

// Setting a chord with no action registered only stores it and makes no grabber; registering later
// grabs the stored chord.
TEST_F(GlobalShortcutsTest, ChordWithoutActionIsOnlyStored)
{
    create();
    shortcuts->setShortcut(kName, kCtrlAltK);
    EXPECT_EQ(grab, nullptr) << "nothing grabs a chord nobody listens to";
    EXPECT_EQ(shortcuts->grabOutcome(kName), Outcome::nothingToGrab);
    registerAction();
    EXPECT_EQ(grab->calls, QStringList{QStringLiteral("grab Ctrl+Alt+K")});
}

// Each refusal kind runs on a fresh object. trusted is set beforehand so the test can see the
// refusal clear it.
TEST_F(GlobalShortcutsTest, RefusedGrabIsReportedAndLogged)
{
    struct Case
    {
        Outcome answer;
        const char *logLine;
    };
    const Case cases[] = {
        {Outcome::taken, "hotkey|error|toggleRecording not grabbed — Super+Shift+R is held by another program"},
        {Outcome::failed, "hotkey|error|toggleRecording not grabbed — Super+Shift+R could not be grabbed on this desktop"},
    };
    for (const Case &c : cases) {
        // Scoped to one iteration, so each case's summary holds only its own lines.
        LogCapture logs;
        nextAnswer = c.answer;
        create();
        permissionBackend->trusted = true;
        QSignalSpy outcomes(shortcuts.get(), &GlobalShortcuts::grabOutcomeChanged);
        registerAction();
        EXPECT_EQ(shortcuts->grabOutcome(kName), c.answer);
        ASSERT_EQ(outcomes.count(), 1);
        // The outcome is the signal's second argument.
        EXPECT_EQ(outcomes[0][1].value<Outcome>(), c.answer);
        EXPECT_FALSE(permissionBackend->trusted) << "accessibility is the grab's success";
        // refresh rereads the backend; with trusted cleared the status comes back as
        // notDetermined, not denied.
        permissions->refresh();
        EXPECT_EQ(permissions->accessibilityStatus(), PermissionStatus::notDetermined);
        EXPECT_TRUE(logs.summary().contains(QString::fromUtf8(c.logLine))) << logs.summary().join(u'\n').toStdString();
        EXPECT_FALSE(grab->press());
    }
    // Another chord that is free gets through and is reported.
    grab->answer = Outcome::grabbed;
    shortcuts->setShortcut(kName, kCtrlAltK);
    EXPECT_TRUE(permissionBackend->trusted);
    EXPECT_TRUE(grab->press());
}

// A grab lost after success takes the same reporting path as a refused one: new outcome, one
// signal, trusted cleared and one log line.
TEST_F(GlobalShortcutsTest, GrabLostByItselfIsReported)
{
    create();
    registerAction();
    ASSERT_TRUE(permissionBackend->trusted);
    QSignalSpy outcomes(shortcuts.get(), &GlobalShortcuts::grabOutcomeChanged);
    LogCapture logs;
    grab->loseGrab(Outcome::taken);
    EXPECT_FALSE(permissionBackend->trusted);
    EXPECT_EQ(shortcuts->grabOutcome(kName), Outcome::taken);
    EXPECT_EQ(outcomes.count(), 1);
    EXPECT_EQ(logs.summary().filter(QStringLiteral("held by another program")).size(), 1);
}

// While a recorder runs, the grab is suspended so the chord reaches the recorder. A chord set
// meanwhile is stored at once, and after the stop the old chord is ungrabbed and the new one
// grabbed, with no resume.
TEST_F(GlobalShortcutsTest, RecorderSuspendsTheGrabAndTheNewChordIsGrabbedWhenItStops)
{
    create();
    registerAction();
    grab->calls.clear();
    QSignalSpy active(shortcuts.get(), &GlobalShortcuts::recorderActiveChanged);

    shortcuts->recorderStarted();
    EXPECT_TRUE(shortcuts->isRecorderActive());
    EXPECT_FALSE(grab->press()) << "the chord reaches the recorder instead";
    shortcuts->setShortcut(kName, kCtrlAltK);
    EXPECT_EQ(defaults->stringValue(kKey), QStringLiteral("Ctrl+Alt+K"));
    shortcuts->recorderStopped();
    EXPECT_FALSE(shortcuts->isRecorderActive());
    EXPECT_EQ(grab->calls, (QStringList{QStringLiteral("suspend"), QStringLiteral("ungrab Super+Shift+R"),
                                        QStringLiteral("grab Ctrl+Alt+K")}));
    // One signal per state change: true on the start, false on the stop.
    ASSERT_EQ(active.count(), 2);
    EXPECT_EQ(active[0][0].toBool(), true);
    EXPECT_EQ(active[1][0].toBool(), false);
    EXPECT_TRUE(grab->press());
    EXPECT_EQ(keyDowns, 1);
}

// Recorders are counted. A second start adds no second suspend, the grab comes back only when the
// starts are matched by stops, and an unchanged chord comes back by resume rather than a new grab.
TEST_F(GlobalShortcutsTest, RecorderLeftWithoutChangeResumesTheOldChord)
{
    create();
    registerAction();
    grab->calls.clear();
    shortcuts->recorderStarted();
    shortcuts->recorderStarted(); // a second recorder
    shortcuts->recorderStopped();
    EXPECT_FALSE(grab->press()) << "one recorder still reads keys";
    shortcuts->recorderStopped();
    shortcuts->recorderStopped(); // a stop too many changes nothing
    EXPECT_EQ(grab->calls, (QStringList{QStringLiteral("suspend"), QStringLiteral("ungrab Super+Shift+R"),
                                        QStringLiteral("resume")}));
    EXPECT_TRUE(grab->press());
}

// A stored value that cannot be parsed reads as no chord and is logged once. It is neither
// replaced by the default nor rewritten.
TEST_F(GlobalShortcutsTest, UnreadableStoredChordCountsAsNone)
{
    defaults->setValue(kKey, QStringLiteral("Super+Banana"));
    create();
    LogCapture logs;
    EXPECT_EQ(shortcuts->shortcut(kName), std::nullopt);
    EXPECT_EQ(defaults->stringValue(kKey), QStringLiteral("Super+Banana")) << "left as it is";
    EXPECT_EQ(logs.summary().filter(QStringLiteral("cannot be read")).size(), 1);
}

// Stored values a recorder would refuse are never grabbed: text chords without a Super, Ctrl or
// Alt modifier, and values that are not text at all. Each is logged, shown as no chord and left in
// defaults untouched.
TEST_F(GlobalShortcutsTest, AStoredChordThatNoRecorderWouldTakeIsLoggedAndNotGrabbed)
{
    const struct
    {
        const char *name;
        QVariant stored;
        const char *logLine;
    } cases[] = {
        {"bare letter", QStringLiteral("A"), "stored chord A for toggleRecording holds no Super, Ctrl or Alt"},
        {"shifted letter", QStringLiteral("Shift+A"), "stored chord Shift+A for toggleRecording holds no Super"},
        {"return", QStringLiteral("Return"), "stored chord Return for toggleRecording holds no Super"},
        {"space", QStringLiteral("Space"), "stored chord Space for toggleRecording holds no Super"},
        {"Boolean", true, "stored chord for toggleRecording is not text"},
        {"number", 82, "stored chord for toggleRecording is not text"},
        {"list", QVariantList{QStringLiteral("Super+Shift+R")}, "stored chord for toggleRecording is not text"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Written straight into defaults before create(), as if left there by an earlier run; the
        // QVariant field lets a case plant a Boolean, a number or a list.
        defaults->setValue(kKey, c.stored);
        create();
        LogCapture logs;
        registerAction();
        EXPECT_EQ(grab->calls, QStringList{QStringLiteral("grab none")}) << "no key taken from other programs";
        EXPECT_EQ(shortcuts->grabOutcome(kName), Outcome::nothingToGrab);
        EXPECT_EQ(shortcuts->displayText(kName), std::nullopt) << "the settings row shows no chord";
        // filter matches substrings, so a shorter expected line such as "holds no Super" also
        // matches a longer logged sentence.
        EXPECT_TRUE(logs.summary().filter(QStringLiteral("hotkey|error|") + QString::fromUtf8(c.logLine)).size() > 0)
            << logs.summary().join(u'\n').toStdString();
        EXPECT_EQ(defaults->value(kKey), c.stored) << "left as it is";
    }
    // A function key needs no modifier: it is no typing key.
    defaults->setValue(kKey, QStringLiteral("F9"));
    create();
    registerAction();
    EXPECT_EQ(grab->calls, QStringList{QStringLiteral("grab F9")});
}

// A refused chord is asked for again by retryRefusedGrabs, and grabbedText gives text only while
// the chord is actually held.
TEST_F(GlobalShortcutsTest, ARefusedChordIsTriedAgainAndAdvertisedOnlyWhileGrabbed)
{
    nextAnswer = Outcome::taken;
    create();
    registerAction();
    EXPECT_EQ(shortcuts->grabbedText(kName), std::nullopt);
    // The grabber still answers taken, so the retry changes nothing.
    shortcuts->retryRefusedGrabs();
    EXPECT_EQ(shortcuts->grabOutcome(kName), Outcome::taken) << "still held elsewhere";

    grab->answer = Outcome::grabbed; // the other program let it go
    QSignalSpy outcomes(shortcuts.get(), &GlobalShortcuts::grabOutcomeChanged);
    shortcuts->retryRefusedGrabs();
    EXPECT_EQ(outcomes.count(), 1);
    EXPECT_TRUE(grab->press());
    EXPECT_EQ(shortcuts->grabbedText(kName), QStringLiteral("Super+Shift+R"));
    EXPECT_TRUE(permissionBackend->trusted);

    grab->calls.clear();
    // Retry touches only refused chords; one already held gets no new call.
    shortcuts->retryRefusedGrabs();
    EXPECT_TRUE(grab->calls.isEmpty()) << "a chord that is held is left alone";
    shortcuts->setShortcut(kName, std::nullopt);
    EXPECT_EQ(shortcuts->grabbedText(kName), std::nullopt);
}

} // namespace
