#include "common/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(UserDefaultsTest, ValuesKeepTheirTypesAcrossARestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/settings.json"));
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("crashReporting.isEnabled"), false);
        defaults.setValue(QStringLiteral("qm.onboarding.currentStep"), 3);
        defaults.setValue(QStringLiteral("qm.microphone.deviceID"), QStringLiteral("alsa_input.usb"));
        defaults.setValue(QStringLiteral("defaultOutputMode"), QStringLiteral("true"));
        defaults.sync();
    }
    UserDefaults reread(path);
    EXPECT_EQ(reread.value(QStringLiteral("crashReporting.isEnabled")).typeId(), QMetaType::Bool);
    EXPECT_EQ(reread.boolValue(QStringLiteral("crashReporting.isEnabled")), false);
    EXPECT_EQ(reread.integerValue(QStringLiteral("qm.onboarding.currentStep")), 3);
    EXPECT_EQ(reread.stringValue(QStringLiteral("qm.microphone.deviceID")), QStringLiteral("alsa_input.usb"));
    // Text that looks like a Boolean stays text.
    EXPECT_EQ(reread.boolValue(QStringLiteral("defaultOutputMode")), std::nullopt);
    EXPECT_EQ(reread.stringValue(QStringLiteral("defaultOutputMode")), QStringLiteral("true"));
    EXPECT_FALSE(reread.contains(QStringLiteral("absent")));
    EXPECT_EQ(reread.integerValue(QStringLiteral("absent")), std::nullopt);
}

TEST(UserDefaultsTest, TypedReadsOfTheWrongTypeAreNone)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("settings.json")));
    defaults.setValue(QStringLiteral("flag"), true);
    defaults.setValue(QStringLiteral("text"), QStringLiteral("7"));
    defaults.setValue(QStringLiteral("fraction"), 2.5);
    EXPECT_EQ(defaults.integerValue(QStringLiteral("flag")), 1);
    EXPECT_EQ(defaults.integerValue(QStringLiteral("text")), std::nullopt);
    EXPECT_EQ(defaults.integerValue(QStringLiteral("fraction")), std::nullopt);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("flag")), std::nullopt);
    defaults.remove(QStringLiteral("flag"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("flag")));
}

TEST(UserDefaultsTest, AnUnreadableFileStartsEmptyWithoutCrashing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.contains(QStringLiteral("anything")));
}
