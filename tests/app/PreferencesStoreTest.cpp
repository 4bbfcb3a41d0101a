/*
 * Tests PreferencesStore over a UserDefaults kept in a JSON file inside a temporary folder. Each
 * test builds a store on the fixture's defaults and acts through the store or by writing keys
 * directly. It then checks three things: what the store reports, which change signals fired
 * (counted with QSignalSpy), and what a second UserDefaults opened on the same file reads.
 * Together the cases require the following. A missing or unknown output mode reads as instruct and
 * is not rewritten. Setters always write but signal only on a real change. resetAll acts like
 * those setters given the default values.
 */
#include "app/PreferencesStore.h"
#include "common/UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {
// dir must be declared before defaults: members are initialized in declaration order, and the path
// given to defaults comes from dir.filePath.
struct PreferencesStoreTest : ::testing::Test
{
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.json")));

    // The values as a fresh process would read them from disk.
    std::unique_ptr<UserDefaults> reopened()
    {
        // sync runs on the live instance before the second one is built, so the reopened instance
        // reads the file after every write made so far in this test.
        defaults->sync();
        return std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.json")));
    }
};
} // namespace

TEST_F(PreferencesStoreTest, FreshDefaultsGiveSystemMicrophoneAndInstructWithoutWriting)
{
    // The two contains checks that follow show that reading a missing key gives the default
    // without storing it.
    PreferencesStore store(*defaults);
    EXPECT_EQ(store.microphoneDeviceID(), QString());
    EXPECT_EQ(store.defaultOutputMode(), OutputMode::instruct);
    EXPECT_FALSE(defaults->contains(PreferencesStore::microphoneDeviceIDKey));
    EXPECT_FALSE(defaults->contains(PreferencesStore::defaultOutputModeKey));
}

TEST_F(PreferencesStoreTest, OnlyExactlyExplainReadsAsExplain)
{
    // Each pair is a raw stored value and the mode it must read as. Only the exact lower-case
    // string "explain" gives explain. A capital letter, a trailing space, another word or an
    // integer all fall back to instruct.
    const QList<std::pair<QVariant, OutputMode>> cases = {
        {QStringLiteral("explain"), OutputMode::explain},
        {QStringLiteral("instruct"), OutputMode::instruct},
        {QStringLiteral("Explain"), OutputMode::instruct},
        {QStringLiteral("explain "), OutputMode::instruct},
        {QStringLiteral("summarise"), OutputMode::instruct},
        {1, OutputMode::instruct},
    };
    for (const auto &[stored, expected] : cases) {
        // A new store is built after each write, so every case reads the value just stored.
        defaults->setValue(PreferencesStore::defaultOutputModeKey, stored);
        PreferencesStore store(*defaults);
        EXPECT_EQ(store.defaultOutputMode(), expected) << stored.toString().toStdString();
        // An unknown value stays stored until the next assignment.
        EXPECT_EQ(defaults->value(PreferencesStore::defaultOutputModeKey), stored);
    }
}

TEST_F(PreferencesStoreTest, AssignmentsWriteThroughAndNotifyOnlyOnChange)
{
    PreferencesStore store(*defaults);
    // The spies start after construction, so they count only signals caused by the setters below.
    QSignalSpy micSpy(&store, &PreferencesStore::microphoneDeviceIDChanged);
    QSignalSpy modeSpy(&store, &PreferencesStore::defaultOutputModeChanged);

    store.setMicrophoneDeviceID(QStringLiteral("alsa_input.usb-mic"));
    store.setDefaultOutputMode(OutputMode::explain);
    EXPECT_EQ(micSpy.count(), 1);
    EXPECT_EQ(modeSpy.count(), 1);
    // The file is read through a fresh instance, so these checks show the setters wrote the values
    // to disk and not only to memory.
    auto disk = reopened();
    EXPECT_EQ(disk->stringValue(PreferencesStore::microphoneDeviceIDKey), QStringLiteral("alsa_input.usb-mic"));
    EXPECT_EQ(disk->stringValue(PreferencesStore::defaultOutputModeKey), QStringLiteral("explain"));

    // Equal values are written again (a removed key comes back) but notify nobody.
    defaults->remove(PreferencesStore::microphoneDeviceIDKey);
    // With both keys removed, the setters below are given values equal to what the store already
    // holds. The spy counts staying at 1 show that notification follows the store's own value
    // while the write still happens.
    defaults->remove(PreferencesStore::defaultOutputModeKey);
    store.setMicrophoneDeviceID(QStringLiteral("alsa_input.usb-mic"));
    store.setDefaultOutputMode(OutputMode::explain);
    EXPECT_EQ(micSpy.count(), 1);
    EXPECT_EQ(modeSpy.count(), 1);
    EXPECT_EQ(defaults->stringValue(PreferencesStore::microphoneDeviceIDKey), QStringLiteral("alsa_input.usb-mic"));
    EXPECT_EQ(defaults->stringValue(PreferencesStore::defaultOutputModeKey), QStringLiteral("explain"));

    // A store built on the reopened defaults confirms that the rewritten keys survive a round trip
    // through the file.
    PreferencesStore next(*reopened());
    EXPECT_EQ(next.microphoneDeviceID(), QStringLiteral("alsa_input.usb-mic"));
    EXPECT_EQ(next.defaultOutputMode(), OutputMode::explain);
}

TEST_F(PreferencesStoreTest, ResetStoresTheDefaultValuesAgain)
{
    // Non-default values are stored before the store exists, so resetAll changes both, and each
    // signal is expected exactly once.
    defaults->setValue(PreferencesStore::microphoneDeviceIDKey, QStringLiteral("mic"));
    defaults->setValue(PreferencesStore::defaultOutputModeKey, QStringLiteral("explain"));
    PreferencesStore store(*defaults);
    QSignalSpy micSpy(&store, &PreferencesStore::microphoneDeviceIDChanged);
    QSignalSpy modeSpy(&store, &PreferencesStore::defaultOutputModeChanged);

    store.resetAll();
    EXPECT_EQ(store.microphoneDeviceID(), QString());
    EXPECT_EQ(store.defaultOutputMode(), OutputMode::instruct);
    EXPECT_EQ(micSpy.count(), 1);
    EXPECT_EQ(modeSpy.count(), 1);
    auto disk = reopened();
    EXPECT_EQ(disk->stringValue(PreferencesStore::microphoneDeviceIDKey), QString());
    // The mode key holds the raw string "instruct" after the reset, so the reset stores the
    // default rather than leaving the key absent.
    EXPECT_EQ(disk->stringValue(PreferencesStore::defaultOutputModeKey), QStringLiteral("instruct"));

    store.resetAll(); // already at the defaults: nobody hears about it
    EXPECT_EQ(micSpy.count(), 1);
    EXPECT_EQ(modeSpy.count(), 1);
}

TEST(OutputModeTest, RawValuesRoundTripInPickerOrder)
{
    // The order is asserted first because the round-trip loop and the picker both rely on it.
    ASSERT_EQ(OutputModes::all(), (QList<OutputMode>{OutputMode::instruct, OutputMode::explain}));
    for (OutputMode mode : OutputModes::all())
        EXPECT_EQ(OutputModes::fromRawValue(OutputModes::rawValue(mode)), mode);
    // fromRawValue is case-sensitive and gives nullopt when nothing matches, which agrees with
    // "Explain" falling back to instruct in the store test above.
    EXPECT_EQ(OutputModes::fromRawValue(QStringLiteral("EXPLAIN")), std::nullopt);
}
