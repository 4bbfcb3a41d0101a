#include "common/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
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

TEST(UserDefaultsTest, HandEditedValuesConvertToABooleanOnlyWhenTheyMeanOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"bool": false, "zero": 0, "one": 1, "zeroPointZero": 0.0, "two": 2, "half": 0.5, "minus": -1,
                   "textTrue": "true", "textFalse": "false", "textOne": "1", "textZero": "0",
                   "textYes": "yes", "textCaps": "False", "textSpaced": " true", "empty": "",
                   "null": null, "list": [false], "object": {"a": 0}})");
    file.close();
    UserDefaults defaults(path);
    const struct
    {
        const char *key;
        std::optional<bool> value;
    } cases[] = {
        {"bool", false},         {"zero", false},        {"one", true},          {"zeroPointZero", false},
        {"two", std::nullopt},   {"half", std::nullopt}, {"minus", std::nullopt},
        {"textTrue", true},      {"textFalse", false},   {"textOne", true},      {"textZero", false},
        {"textYes", std::nullopt}, {"textCaps", std::nullopt}, {"textSpaced", std::nullopt},
        {"empty", std::nullopt}, {"null", std::nullopt}, {"list", std::nullopt}, {"object", std::nullopt},
        {"absent", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults.boolValue(QString::fromLatin1(c.key)), c.value);
    }
}

TEST(UserDefaultsTest, TheFileAndItsFolderAreThisUsersOnly)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("config/Lumko"));
    const QString path = folder + QStringLiteral("/settings.json");
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("crashReporting.isEnabled"), false);
        defaults.sync();
    }
    EXPECT_EQ(QFileInfo(folder).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                             | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    EXPECT_EQ(QFileInfo(path).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // Left wide by an older version: narrowed at the next start, and kept narrow by later saves.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadGroup | QFile::ExeGroup));
    UserDefaults again(path);
    again.setValue(QStringLiteral("qm.onboarding.currentStep"), 2);
    again.sync();
    EXPECT_FALSE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther));
    EXPECT_FALSE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ExeGroup));
    EXPECT_EQ(again.integerValue(QStringLiteral("qm.onboarding.currentStep")), 2);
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
