// The microphone picker and the Recent Prompts browser as plain models.
#include "app/PreferencesStore.h"
#include "app/RecentPromptStore.h"
#include "common/UserDefaults.h"
#include "settings/MicrophonePickerModel.h"
#include "settings/RecentPromptsBrowserModel.h"
#include "support/FakeCapturePlatform.h"
#include "support/Listed.h"
#include "support/ManualTimerSource.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
// Members are built in the order declared: the settings file needs the temporary directory, the
// preferences need the defaults, and the model needs preferences and microphones. Each test
// therefore starts with an empty settings file.
class MicrophonePickerModelTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.json"))};
    PreferencesStore preferences{defaults};
    FakeMicrophoneService microphones;
    MicrophonePickerModel model{preferences, microphones};

    // Lists the identifiers in display order; an empty string stands for System Default.
    QStringList ids() const
    {
        QStringList out;
        for (const auto &entry : model.entries())
            out << entry.id;
        return out;
    }
};
} // namespace

TEST_F(MicrophonePickerModelTest, ListsSystemDefaultThenTheDevicesAndStoresOnlyTheUsersChoice)
{
    EXPECT_EQ(ids(), QStringList{QString()}) << "nothing listed before the picker is on screen";
    model.start();
    // After start() the fake lists mic-a and mic-b behind System Default, and nothing is selected.
    EXPECT_EQ(ids(), (QStringList{QString(), QStringLiteral("mic-a"), QStringLiteral("mic-b")}));
    EXPECT_TRUE(model.hasDevices());
    EXPECT_EQ(model.selection(), QString());

    model.choose(QStringLiteral("mic-b"));
    // A choice is written under microphoneDeviceIDKey, and choosing System Default stores an empty
    // string.
    EXPECT_EQ(defaults.stringValue(PreferencesStore::microphoneDeviceIDKey), QStringLiteral("mic-b"));
    model.choose(QString());
    EXPECT_EQ(defaults.stringValue(PreferencesStore::microphoneDeviceIDKey), QString());

    // With the device list emptied, only System Default remains and hasDevices() turns false.
    microphones.deviceList.clear();
    microphones.announceChange();
    EXPECT_EQ(ids(), QStringList{QString()});
    EXPECT_FALSE(model.hasDevices());
}

TEST_F(MicrophonePickerModelTest, FollowsTheSoundServerOnlyWhileOnScreen)
{
    model.start();
    // start() opens exactly one watch on the fake and stop() closes it.
    EXPECT_EQ(microphones.liveWatches(), 1);
    int changes = 0;
    QObject::connect(&model, &MicrophonePickerModel::entriesChanged, [&] { ++changes; });
    microphones.deviceList.push_back({QStringLiteral("usb"), QStringLiteral("USB <b>Mic</b>")});
    microphones.announceChange();
    EXPECT_EQ(changes, 1);
    // The name keeps its markup as given; the model does not escape it.
    EXPECT_EQ(Listed::last(model.entries()).name, QStringLiteral("USB <b>Mic</b>"));
    // Two devices of the same name are told apart by their identifiers.
    microphones.deviceList.push_back({QStringLiteral("usb-2"), QStringLiteral("USB <b>Mic</b>")});
    microphones.announceChange();
    // Both same-named devices are listed: System Default, mic-a, mic-b, usb and usb-2 make 5.
    EXPECT_EQ(ids().size(), 5);

    model.stop();
    EXPECT_EQ(microphones.liveWatches(), 0);
}

TEST_F(MicrophonePickerModelTest, AStoredMicrophoneThatIsNotPluggedInStaysStoredAndShowsSo)
{
    preferences.setMicrophoneDeviceID(QStringLiteral("gone"));
    model.start();
    const auto entries = model.entries();
    // The stored id that isn't plugged in is appended after System Default, mic-a and mic-b,
    // marked not connected, and stays selected.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.last().id, QStringLiteral("gone"));
    EXPECT_FALSE(entries.last().connected);
    EXPECT_TRUE(entries.last().name.contains(QStringLiteral("not connected")));
    EXPECT_EQ(model.selection(), QStringLiteral("gone"));

    // Plugged in and out again: the choice never changes by itself.
    microphones.deviceList.push_back({QStringLiteral("gone"), QStringLiteral("Headset")});
    microphones.announceChange();
    // Once the device appears, the entry is not duplicated: the list stays at 4 entries, with that
    // one now connected.
    EXPECT_EQ(model.entries().size(), 4);
    EXPECT_TRUE(model.entries().last().connected);
    microphones.deviceList.pop_back();
    microphones.announceChange();
    EXPECT_EQ(defaults.stringValue(PreferencesStore::microphoneDeviceIDKey), QStringLiteral("gone"));

    // A reset elsewhere moves the selection.
    int selectionChanges = 0;
    QObject::connect(&model, &MicrophonePickerModel::selectionChanged, [&] { ++selectionChanges; });
    // resetAll() clears the stored id. The model signals one selection change and drops the
    // unplugged entry, leaving 3 entries.
    preferences.resetAll();
    EXPECT_EQ(model.selection(), QString());
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_EQ(model.entries().size(), 3);
}

// A server that does not answer cannot say whether the stored microphone is there: it is listed by
// the name the server gave it last (its identifier when it never named it), not as not connected.
// Once the server answers without it, it is not connected again.
TEST_F(MicrophonePickerModelTest, WhileTheSoundServerDoesNotAnswerTheStoredMicrophoneKeepsItsName)
{
    preferences.setMicrophoneDeviceID(QStringLiteral("mic-b"));
    model.start();
    microphones.stopAnswering();
    microphones.announceChange();
    using Entry = MicrophonePickerModel::Entry;
    const QString systemDefault = MicrophonePickerModel::systemDefaultName;
    // With no answer from the server, only System Default and the stored mic-b remain, under the
    // last name the server gave it and marked connected.
    EXPECT_EQ(model.entries(), (QList<Entry>{{QString(), systemDefault, true}, {QStringLiteral("mic-b"), QStringLiteral("Microphone B"), true}}));
    EXPECT_EQ(model.selection(), QStringLiteral("mic-b"));
    EXPECT_FALSE(model.soundServerAnswers());

    preferences.setMicrophoneDeviceID(QStringLiteral("never-listed"));
    // An id the server never named is listed under the id itself.
    EXPECT_EQ(Listed::last(model.entries()), (Entry{QStringLiteral("never-listed"), QStringLiteral("never-listed"), true}));

    preferences.setMicrophoneDeviceID(QStringLiteral("mic-b"));
    microphones.serverAnswers = true;
    microphones.deviceList = {{QStringLiteral("mic-a"), QStringLiteral("Microphone A")}};
    microphones.announceChange();
    // Once the server answers without mic-b, it shows as its identifier followed by "— not
    // connected", with connected false.
    EXPECT_EQ(Listed::last(model.entries()), (Entry{QStringLiteral("mic-b"), QStringLiteral("mic-b — not connected"), false}));
}

namespace {
// Uses a JSON store in a temporary directory and manual timers, so the copy tick only expires when
// the test calls advance(). `copied` collects what the copy callback receives.
class RecentPromptsBrowserModelTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    RecentPromptStore store{dir.filePath(QStringLiteral("recent_prompts.json"))};
    ManualTimerSource timers;
    QStringList copied;

    // Prompts "p1" (oldest) ... "pN" (newest); the list shows the newest first.
    void fill(int count)
    {
        for (int i = 1; i <= count; ++i)
            store.add(QStringLiteral("p%1").arg(i));
    }
    // Returns a null QUuid when no prompt matches, and entry() returns a default RecentPrompt.
    QUuid idOf(const QString &prompt) const
    {
        for (const auto &entry : store.prompts()) {
            if (entry.prompt == prompt)
                return entry.id;
        }
        return {};
    }
    RecentPrompt entry(const QString &prompt) const
    {
        for (const auto &e : store.prompts()) {
            if (e.prompt == prompt)
                return e;
        }
        return {};
    }
};
} // namespace

TEST_F(RecentPromptsBrowserModelTest, OpensOnTheNewestAndDeletingSelectsTheNeighbour)
{
    fill(3); // list: p3, p2, p1
    RecentPromptsBrowserModel model(store, timers, [&](const QString &text) { copied << text; });
    EXPECT_EQ(model.selectedID(), idOf(QStringLiteral("p3")));

    struct Case
    {
        const char *name;
        const char *deleted;
        const char *selectedAfter; // nullptr: nothing
    };
    // Middle: the next older; oldest: the one before it; only: nothing.
    const Case cases[] = {{"middle", "p2", "p1"}, {"oldest", "p1", "p3"}, {"only", "p3", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The entry is selected before removal so that the neighbour rule applies to it.
        model.setSelectedID(idOf(QString::fromLatin1(c.deleted)));
        model.remove(entry(QString::fromLatin1(c.deleted)));
        if (c.selectedAfter)
            EXPECT_EQ(model.selectedID(), idOf(QString::fromLatin1(c.selectedAfter)));
        else
            EXPECT_EQ(model.selectedID(), std::nullopt);
    }
    EXPECT_TRUE(store.prompts().isEmpty());
    // The static helper gives nullopt for an empty list, whatever id it is asked about.
    EXPECT_EQ(RecentPromptsBrowserModel::selectionAfterDeleting({}, QUuid::createUuid()), std::nullopt);
}

TEST_F(RecentPromptsBrowserModelTest, AHistoryChangeKeepsTheSelectionUnlessItsEntryIsGone)
{
    fill(2);
    RecentPromptsBrowserModel model(store, timers, {});
    model.setSelectedID(idOf(QStringLiteral("p1")));
    store.add(QStringLiteral("p3"));
    EXPECT_EQ(model.selectedID(), idOf(QStringLiteral("p1")));
    store.remove(idOf(QStringLiteral("p1"))); // dropped elsewhere
    // Removed through the store and not the model, the selected p1 gives way to p3, the newest,
    // and not to its neighbour p2.
    EXPECT_EQ(model.selectedID(), idOf(QStringLiteral("p3")));
}

TEST_F(RecentPromptsBrowserModelTest, TheCopiedTickLastsFromItsOwnCopy)
{
    fill(2);
    RecentPromptsBrowserModel model(store, timers, [&](const QString &text) { copied << text; });
    const RecentPrompt a = entry(QStringLiteral("p1")), b = entry(QStringLiteral("p2"));

    model.copy(a);
    EXPECT_EQ(copied, QStringList{QStringLiteral("p1")});
    EXPECT_EQ(model.didCopyTickID(), a.id);
    // Trace: A is copied at 0 ms and B at 1000 ms. At 1400 ms, B still holds the tick; at 2400 ms,
    // 1400 ms after B's copy, it is gone.
    timers.advance(1000ms);
    model.copy(b); // B takes the tick over; A's timer must leave it alone
    timers.advance(400ms);
    EXPECT_EQ(model.didCopyTickID(), b.id);
    timers.advance(1000ms);
    EXPECT_EQ(model.didCopyTickID(), std::nullopt);

    // The same entry twice: the tick ends 1.4 s after the first copy.
    model.copy(a);
    timers.advance(1000ms);
    // Copying the same entry again does not restart its tick: copies at 0 ms and 1000 ms end at
    // 1400 ms.
    model.copy(a);
    timers.advance(400ms);
    EXPECT_EQ(model.didCopyTickID(), std::nullopt);
}
