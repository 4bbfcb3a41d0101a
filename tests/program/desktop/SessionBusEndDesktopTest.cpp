// The real application (its test build) on a GNOME session whose bus goes away after Lumko used
// the keyring: the session's own bus, private to the test, with the real gnome-keyring on it.
// Run under scripts/headless-desktop.
#include "app/OnboardingState.h"
#include "common/UserDefaults.h"
#include "platform/SecretStore.h"
#include "support/BusMonitor.h"
#include "support/DesktopApplication.h"
#include "support/FakeModelService.h"
#include "support/PrivateHome.h"
#include "support/PrivateKeyringDaemon.h"
#include "support/PrivateSessionBus.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace {
const QString typedKey = QStringLiteral("sk-typed-after-the-bus-ended");
} // namespace

// Lumko keeps running, and a key saved then fails as with no keyring; the process says so in its
// log, and nothing of a signal.
TEST(SessionBusEndDesktopTest, LumkoKeepsRunningAndAKeySavedThenFailsAsWithNoKeyring)
{
    if (!PrivateSessionBus::isChild()) {
        ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
        QTemporaryDir home;
        EXPECT_EQ(PrivateSessionBus::run(QStringLiteral("SessionBusEndDesktopTest.LumkoKeepsRunningAndAKeySavedThenFailsAsWithNoKeyring"),
                                         PrivateHome::desktopVariables(home.path(), false)),
                  0)
            << "the run did not end, or ended badly";
        return;
    }
    ASSERT_TRUE(QFileInfo::exists(DesktopApplication::applicationPath())) << "build the lumko_testbuild target first";
    PrivateKeyringDaemon keyring;
    ASSERT_TRUE(keyring.start());
    // The setup resumes at its key step, which reads the key as it opens.
    {
        UserDefaults defaults(UserDefaults::standardFilePath());
        defaults.setValue(OnboardingState::hasCompletedOnboardingKey, false);
        defaults.setValue(OnboardingState::currentStepKey, OnboardingSteps::rawValue(OnboardingStep::apiKey));
    }
    FakeModelService service;
    service.setFallback(FakeModelService::Reply::json(200, R"({"object":"list","data":[]})"));
    BusMonitor monitor({QStringLiteral("interface='org.freedesktop.Secret.Service'")});
    ASSERT_TRUE(monitor.isMonitoring());

    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("LUMKO_TEST_API_BASE_URL"), service.baseUrl().toString());
    environment.insert(QStringLiteral("LUMKO_LOG_PRIVATE"), QStringLiteral("1"));
    app.setProcessEnvironment(environment);
    app.start(DesktopApplication::applicationPath(), {});
    ASSERT_TRUE(app.waitForStarted(10000)) << app.errorString().toStdString();
    QString output;
    const auto said = [&](const QString &text) {
        output += QString::fromLocal8Bit(app.readAllStandardError());
        return output.contains(text);
    };
    const auto atEnd = qScopeGuard([&] {
        if (::testing::Test::HasFailure())
            std::fprintf(stderr, "--- application output ---\n%s\n--- end ---\n", qPrintable(output));
        app.kill();
        app.waitForFinished(10000);
    });

    // The key step's read went to the keyring.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor.messages().filter(QStringLiteral(".SearchItems")).isEmpty(); }, 30000))
        << "Lumko did not read the key: " << monitor.messages().join(QLatin1Char('\n')).toStdString();
    std::optional<QString> window;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = DesktopApplication::windowNamed(QStringLiteral("Lumko — Setup"))).has_value(); },
                                10000));
    ASSERT_TRUE(DesktopApplication::waitUntilFramedAndActive(*window));

    ASSERT_TRUE(PrivateSessionBus::end());
    ASSERT_TRUE(DesktopApplication::type(typedKey));
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Return")));
    const QString failedSave = QStringLiteral("the verified key could not be stored");
    ASSERT_TRUE(QTest::qWaitFor([&] { return said(failedSave) || said(QStringLiteral("quitting")) || app.state() != QProcess::Running; },
                                30000))
        << "the save did not end";
    // "keyring 1: …", the code of a keyring that does not run.
    EXPECT_TRUE(said(QStringLiteral("%1 — keyring %2:").arg(failedSave).arg(int(KeyringErrorCode::unavailable))));
    EXPECT_FALSE(said(QStringLiteral("quitting")));
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_EQ(service.requests(QStringLiteral("models")).size(), 1);
}
