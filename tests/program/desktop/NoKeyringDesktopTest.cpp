// A desktop with no keyring at all: no Secret Service runs on the session bus and none can be
// started (a bus whose service folder is empty, no keyring daemon). The setup's key step, a
// recording's processing and the settings' key row, over the real keyring library, each say that
// no keyring runs and what Lumko needs; the key goes into no file. Run under
// scripts/headless-desktop (display and microphone); the test itself runs on its own bus.
#include "app/AppState.h"
#include "app/KeyringText.h"
#include "app/KeychainStore.h"
#include "app/LiveRunServices.h"
#include "onboarding/APIKeyStepView.h"
#include "onboarding/OnboardingPrimaryButton.h"
#include "onboarding/OnboardingWindow.h"
#include "onboarding/OnboardingWindowView.h"
#include "pipeline/RecordingSessionAdapter.h"
#include "pipeline/TemporaryFiles.h"
#include "platform/linux/gui/LinuxPlatform.h"
#include "settings/APIAuthSection.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsStatusPill.h"
#include "settings/SettingsView.h"
#include "support/FakeModelService.h"
#include "support/LiveRecording.h"
#include "support/NoKeyringSession.h"
#include "support/OnboardingTestBed.h"
#include "support/PrivateHome.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/SettingsTestBed.h"
#include "support/WrappedLines.h"
#include "widgets/BalancedLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <gtest/gtest.h>

namespace {
const QString typedKey = QStringLiteral("sk-no-keyring-here-0123456789");

// Lines cut off or a word past the edge would leave part of the text unseen.
void expectWhole(const QLabel &label)
{
    EXPECT_TRUE(label.isVisible());
    EXPECT_GE(label.height(), label.heightForWidth(label.width())) << "lines cut off: " << label.text().toStdString();
    EXPECT_LE(label.minimumSizeHint().width(), label.width()) << "a word runs past the edge";
}
} // namespace

TEST(NoKeyringDesktopTest, TheSetupARunAndTheSettingsSayNoKeyringRunsAndWhatLumkoNeeds)
{
    if (!NoKeyringSession::isChild()) {
        ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
        QTemporaryDir home;
        EXPECT_EQ(NoKeyringSession::run(QStringLiteral("NoKeyringDesktopTest.TheSetupARunAndTheSettingsSayNoKeyringRunsAndWhatLumkoNeeds"),
                                        PrivateHome::variables(home.path())),
                  0);
        // No file of the run holds the key.
        EXPECT_EQ(PrivateHome::filesHolding(home.path(), typedKey.toUtf8()), QStringList());
        return;
    }

    // This bus has no keyring and cannot start one.
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    const QString secrets = QStringLiteral("org.freedesktop.secrets");
    ASSERT_FALSE(bus->isServiceRegistered(secrets).value());
    ASSERT_FALSE(bus->activatableServiceNames().value().contains(secrets));

    QTemporaryDir dir;
    TemporaryFiles::setDirectoryForTesting(dir.filePath(QStringLiteral("tmp")));
    PlatformServices platform = LinuxPlatform::assemble(QProcessEnvironment::systemEnvironment());
    const KeychainStore keychain = KeychainStore::forApiKey(*platform.secrets);

    // The setup's key step: the service accepts the key, the keyring cannot take it.
    {
        OnboardingTestBed bed;
        bed.keychain = keychain;
        bed.onboarding->setCurrentStep(OnboardingStep::apiKey);
        OnboardingWindow window(bed.services());
        window.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto *step = qobject_cast<APIKeyStepView *>(window.content()->stepView());
        ASSERT_NE(step, nullptr);
        QTest::keyClicks(step->keyField(), typedKey);
        QTest::mouseClick(step->primaryButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.checks.isEmpty(); }, 10000));
        bed.checks.first().answer->resolve(KeyValidationResult::valid);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !step->messageText().isEmpty(); }, 30000));
        EXPECT_EQ(step->messageText(), KeyringText::noKeyring() + QStringLiteral(" — start one, then press Verify again."));
        EXPECT_EQ(step->primaryButton()->text(), QStringLiteral("Verify"));
        EXPECT_EQ(bed.onboarding->currentStep(), OnboardingStep::apiKey);
        OnboardingTestBed::settle();
        expectWhole(*window.findChild<QLabel *>(QStringLiteral("keyMessage")));
        EXPECT_EQ(WrappedLines::loneWords(window), QStringList());
        Screenshot::save(&window, QStringLiteral("no-keyring-setup-key-step"));
    }

    // A recording's processing: the key cannot be read, and the pill says why.
    {
        FakeModelService service;
        OpenAIClient::Settings settings = OpenAIClient::defaultSettings();
        settings.baseUrl = service.baseUrl();
        AppState app(RecordingSessionAdapter::factory([capture = platform.capture] { return capture; }),
                     makeLiveRunServices(settings, keychainApiKeySource(keychain), platform.media));
        ASSERT_TRUE(LiveRecording::recordUntilTheRunEnds(app));
        EXPECT_EQ(app.state(), RecordingState::failed(RecordingFailureReason::keyringUnavailable)) << app.state().name().toStdString();
        EXPECT_EQ(app.pillState(),
                  PillState::error(QStringLiteral("No keyring is running — Lumko keeps your key only in GNOME Keyring or KWallet."), false));
        EXPECT_TRUE(service.requests().isEmpty());
        app.dismiss();
    }

    // The settings' key row: said when the keyring is read, and again when a key is entered.
    {
        SettingsTestBed bed;
        SettingsServices services = bed.services();
        services.keychain = keychain;
        SettingsView view(services);
        view.resize(SettingsView::kWidth, 720);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        APIAuthSection *row = view.apiAuthSection();
        const QString said = KeyringText::noKeyring() + QStringLiteral(" — start one, then press Revalidate.");
        ASSERT_TRUE(QTest::qWaitFor([&] { return row->problemLabel()->isVisible(); }, 30000));
        EXPECT_EQ(row->problemLabel()->text(), said);

        row->keyField()->setFocus();
        QTest::keyClicks(row->keyField(), typedKey);
        QTest::keyClick(row->keyField(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bed.keyChecks == 1 && row->revalidateButton()->isEnabled(); }, 30000));
        OnboardingTestBed::settle();
        EXPECT_EQ(row->problemLabel()->text(), said);
        EXPECT_EQ(row->statusPill()->kind(), SettingsStatusPill::Kind::unverified);
        expectWhole(*row->problemLabel());
        Screenshot::save(&view, QStringLiteral("no-keyring-settings-key-row"));
    }
    TemporaryFiles::setDirectoryForTesting({});
}
