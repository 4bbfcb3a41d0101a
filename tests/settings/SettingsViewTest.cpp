// The settings window's pages and sections over fakes: what they show, what their controls
// change, and pictures of every section and state (build/screenshots/settings-*.png).
#include "settings/APIAuthSection.h"
#include "settings/AboutSupportSection.h"
#include "settings/AppBehaviorSection.h"
#include "settings/CaptureSection.h"
#include "settings/ConfirmationDialog.h"
#include "settings/HistorySection.h"
#include "settings/MicrophonePicker.h"
#include "settings/OutputModeSection.h"
#include "settings/RecentPromptsBrowserModel.h"
#include "settings/RecentPromptsView.h"
#include "status/LongPlainTextView.h"
#include "settings/SegmentedControl.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsNavigationRow.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsStatusPill.h"
#include "settings/SettingsSubpage.h"
#include "settings/SettingsSwitch.h"
#include "settings/SettingsView.h"
#include "status/SymbolButton.h"
#include "support/Screenshot.h"
#include "support/SettingsTestBed.h"

#include "common/Async.h"

#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
class SettingsViewTest : public ::testing::Test
{
protected:
    std::unique_ptr<SettingsView> open()
    {
        auto view = std::make_unique<SettingsView>(bed.services());
        view->resize(SettingsView::kWidth, 720);
        view->show();
        settle();
        return view;
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QTest::qWait(10);
    }
    // The whole root column at its full height (not only what the window shows).
    static void shootColumn(SettingsView &view, const QString &name)
    {
        QWidget *column = view.scrollArea()->widget();
        column->resize(column->width(), column->sizeHint().height());
        settle();
        Screenshot::save(column, name);
    }

    SettingsTestBed bed;
};
} // namespace

TEST_F(SettingsViewTest, TheRootPageStacksTheSixSectionsInOrder)
{
    bed.storeKey(QStringLiteral("sk-stored-key"));
    auto view = open();
    EXPECT_EQ(view->route(), SettingsView::Route::root);
    QStringList titles;
    for (auto *section : view->scrollArea()->widget()->findChildren<SettingsSection *>(Qt::FindDirectChildrenOnly))
        titles << section->title();
    titles << view->aboutSupportSection()->section()->title();
    EXPECT_EQ(titles, (QStringList{"API & Authentication", "Capture", "Output Mode", "History", "App Behavior", "About & Support"}));
    EXPECT_EQ(view->width(), 720);
    EXPECT_EQ(view->minimumHeight(), 400);
    EXPECT_EQ(view->scrollArea()->verticalScrollBar()->value(), 0);
    Screenshot::save(view.get(), QStringLiteral("settings-window"));
    shootColumn(*view, QStringLiteral("settings-root-page"));
    for (QWidget *section : std::initializer_list<QWidget *>{view->apiAuthSection(), view->captureSection(), view->outputModeSection(),
                                                            view->historySection(), view->appBehaviorSection(), view->aboutSupportSection()})
        Screenshot::save(section, QStringLiteral("settings-section-") + section->metaObject()->className());
}

TEST_F(SettingsViewTest, TheKeyFieldIsMaskedUntilRevealedAndShowsEachState)
{
    bed.storeKey(QStringLiteral("sk-stored-key"));
    auto view = open();
    APIAuthSection *section = view->apiAuthSection();
    QLineEdit *field = section->keyField();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->text(), QStringLiteral("sk-stored-key"));
    EXPECT_EQ(section->statusPill()->kind(), SettingsStatusPill::Kind::verified);
    Screenshot::save(section, QStringLiteral("settings-key-verified-masked"));

    section->findChild<SymbolButton *>(QStringLiteral("revealButton"))->click();
    EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(section->model().rawKey(), QStringLiteral("sk-stored-key"));
    Screenshot::save(section, QStringLiteral("settings-key-revealed"));
    section->findChild<SymbolButton *>(QStringLiteral("hideButton"))->click();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);

    // A rejected key.
    bed.keyVerdict = KeyValidationResult::invalid;
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("sk-wrong"));
    EXPECT_EQ(section->statusPill()->kind(), SettingsStatusPill::Kind::unverified);
    Screenshot::save(section, QStringLiteral("settings-key-unverified-edited"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(section->statusPill()->kind(), SettingsStatusPill::Kind::invalid);
    EXPECT_EQ(bed.secrets.items.first(), QByteArray("sk-stored-key"));
    Screenshot::save(section, QStringLiteral("settings-key-invalid"));

    // A check under way: "Revalidate" is off while it runs.
    auto waiting = std::make_shared<bool>(true);
    auto services = bed.services();
    services.validateKey = [waiting](QString) -> QCoro::Task<KeyValidationResult> {
        while (*waiting)
            co_await Async::sleep(20ms, {});
        co_return KeyValidationResult::valid;
    };
    SettingsView checking(services);
    checking.resize(720, 720);
    checking.show();
    settle();
    checking.apiAuthSection()->revalidateButton()->click();
    EXPECT_EQ(checking.apiAuthSection()->statusPill()->kind(), SettingsStatusPill::Kind::checking);
    EXPECT_FALSE(checking.apiAuthSection()->revalidateButton()->isEnabled());
    Screenshot::save(checking.apiAuthSection(), QStringLiteral("settings-key-checking"));
    *waiting = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return checking.apiAuthSection()->revalidateButton()->isEnabled(); }, 5000));

    // An empty keyring and a keyring that refuses.
    bed.secrets.items.clear();
    SettingsView empty(bed.services());
    empty.resize(720, 720);
    empty.show();
    settle();
    EXPECT_EQ(empty.apiAuthSection()->statusPill()->kind(), SettingsStatusPill::Kind::unverified);
    EXPECT_EQ(empty.apiAuthSection()->keyField()->placeholderText(), QStringLiteral("sk-…"));
    EXPECT_FALSE(empty.apiAuthSection()->problemLabel()->isVisible());
    Screenshot::save(empty.apiAuthSection(), QStringLiteral("settings-key-empty"));
    bed.secrets.failure = Error(ErrorDomain::keyring, int(KeyringErrorCode::accessDenied), QStringLiteral("the login keyring is locked"));
    SettingsView locked(bed.services());
    locked.resize(720, 720);
    locked.show();
    settle();
    EXPECT_TRUE(locked.apiAuthSection()->problemLabel()->isVisible());
    EXPECT_TRUE(locked.apiAuthSection()->problemLabel()->text().contains(QStringLiteral("the login keyring is locked")));
    Screenshot::save(locked.apiAuthSection(), QStringLiteral("settings-key-keyring-locked"));
}

TEST_F(SettingsViewTest, TheMicrophonePickerShowsNamesAsPlainTextAndAMissingStoredOneAsSuch)
{
    bed.microphones.deviceList.push_back({QStringLiteral("html"), QStringLiteral("<b>Loud</b> & clear")});
    bed.preferences->setMicrophoneDeviceID(QStringLiteral("unplugged-usb"));
    auto view = open();
    MicrophonePicker *picker = view->captureSection()->microphonePicker();
    EXPECT_EQ(picker->entryIDs(), (QStringList{QString(), "mic-a", "mic-b", "html", "unplugged-usb"}));
    EXPECT_EQ(picker->itemText(picker->findData(QStringLiteral("html"))), QStringLiteral("<b>Loud</b> & clear"));
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("unplugged-usb"));
    EXPECT_TRUE(picker->currentText().contains(QStringLiteral("not connected")));
    Screenshot::save(view->captureSection(), QStringLiteral("settings-capture-missing-microphone"));

    // Only the user's pick is stored.
    picker->activated(picker->findData(QStringLiteral("mic-a")));
    EXPECT_EQ(bed.defaults->stringValue(PreferencesStore::microphoneDeviceIDKey), QStringLiteral("mic-a"));
    bed.microphones.deviceList.erase(bed.microphones.deviceList.begin());
    bed.microphones.announceChange();
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("mic-a"));
    EXPECT_EQ(bed.defaults->stringValue(PreferencesStore::microphoneDeviceIDKey), QStringLiteral("mic-a"));

    // The description follows the permission.
    EXPECT_EQ(view->captureSection()->microphoneRow()->description(), QStringLiteral("Input device used to record your narration."));
    bed.permissionBackend->microphone = PermissionBackend::MicrophoneAuthorization::denied;
    bed.permissions->refresh();
    EXPECT_EQ(view->captureSection()->microphoneRow()->description(),
              QStringLiteral("Microphone access isn't granted — re-run setup to enable it."));
}

TEST_F(SettingsViewTest, ResetAndClearHistoryChangeNothingUntilConfirmed)
{
    bed.preferences->setMicrophoneDeviceID(QStringLiteral("mic-b"));
    bed.preferences->setDefaultOutputMode(OutputMode::explain);
    bed.recentPrompts->add(QStringLiteral("# A prompt\nbody"));
    auto view = open();
    EXPECT_EQ(view->outputModeSection()->picker()->currentIndex(), 1);

    for (const bool answer : {false, true}) {
        bed.confirmAnswer = answer;
        view->appBehaviorSection()->resetButton()->click();
        view->historySection()->clearButton()->click();
        EXPECT_EQ(bed.preferences->microphoneDeviceID(), answer ? QString() : QStringLiteral("mic-b"));
        EXPECT_EQ(bed.preferences->defaultOutputMode(), answer ? OutputMode::instruct : OutputMode::explain);
        EXPECT_EQ(bed.recentPrompts->prompts().isEmpty(), answer);
    }
    ASSERT_EQ(bed.confirmations.size(), 4);
    EXPECT_EQ(bed.confirmations[0].message, QStringLiteral("Reset settings to defaults?"));
    EXPECT_EQ(bed.confirmations[1].message, QStringLiteral("Clear all saved prompts?"));
    EXPECT_EQ(view->outputModeSection()->picker()->currentIndex(), 0) << "the picker follows the reset at once";
    EXPECT_EQ(view->captureSection()->microphonePicker()->currentData().toString(), QString());
    EXPECT_FALSE(view->historySection()->clearButton()->isEnabled()) << "nothing left to clear";

    for (const auto &request : {AppBehaviorSection::resetRequest(), HistorySection::clearRequest()}) {
        std::unique_ptr<QMessageBox> box(ConfirmationDialog::make(request, nullptr));
        box->show();
        settle();
        EXPECT_EQ(box->buttons().size(), 2);
        EXPECT_EQ(box->defaultButton()->text(), request.confirmTitle);
        Screenshot::save(box.get(), QStringLiteral("settings-confirm-") + request.confirmTitle.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
    }
}

TEST_F(SettingsViewTest, OutputModeAndTheBehaviourRowsWriteWhatTheySay)
{
    auto view = open();
    SegmentedControl *modes = view->outputModeSection()->picker();
    QTest::mouseClick(modes, Qt::LeftButton, {}, modes->segmentRect(1).center());
    EXPECT_EQ(bed.defaults->stringValue(PreferencesStore::defaultOutputModeKey), QStringLiteral("explain"));

    AppBehaviorSection *behaviour = view->appBehaviorSection();
    EXPECT_TRUE(behaviour->crashReportsSwitch()->isChecked()) << "no stored value reads as on";
    behaviour->crashReportsSwitch()->click();
    EXPECT_EQ(bed.defaults->boolValue(QStringLiteral("crashReporting.isEnabled")), false);
    EXPECT_FALSE(CrashReporting::isEnabled());

    behaviour->launchAtLoginSwitch()->click();
    EXPECT_TRUE(bed.loginItems.enabled);
    EXPECT_TRUE(behaviour->launchAtLoginSwitch()->isChecked());
    behaviour->launchAtLoginSwitch()->click();
    bed.loginItems.approvalRequired = true;
    behaviour->launchAtLoginSwitch()->click();
    EXPECT_FALSE(behaviour->launchAtLoginSwitch()->isChecked()) << "a registration the system holds back springs back";

    bed.onboarding->setHasCompletedOnboarding(true);
    bed.onboarding->setCurrentStep(OnboardingStep::apiKey);
    bed.defaults->setValue(PermissionsManager::hasRequestedScreenRecordingKey, true);
    bed.defaults->setValue(PermissionsManager::hasRequestedMicrophoneKey, true);
    behaviour->rerunButton()->click();
    EXPECT_FALSE(bed.onboarding->hasCompletedOnboarding());
    EXPECT_EQ(bed.onboarding->currentStep(), OnboardingStep::welcome);
    EXPECT_FALSE(bed.defaults->contains(PermissionsManager::hasRequestedScreenRecordingKey));
    EXPECT_FALSE(bed.defaults->contains(PermissionsManager::hasRequestedMicrophoneKey));
    EXPECT_EQ(bed.onboardingOpenings, 1);
    Screenshot::save(behaviour, QStringLiteral("settings-app-behavior-changed"));
}

TEST_F(SettingsViewTest, AboutCopiesDiagnosticsWithoutTheKeyAndOpensLinksWithTheDesktop)
{
    bed.storeKey(QStringLiteral("sk-never-in-reports"));
    auto view = open();
    AboutSupportSection *about = view->aboutSupportSection();
    EXPECT_FALSE(about->updateButton()->isEnabled()) << "no update feed in this build";

    about->copyButton()->click();
    ASSERT_EQ(bed.copiedTexts.size(), 1);
    EXPECT_FALSE(bed.copiedTexts[0].contains(QStringLiteral("sk-never"))) << bed.copiedTexts[0].toStdString();
    EXPECT_TRUE(bed.copiedTexts[0].contains(QStringLiteral("Super+Shift+R")));
    EXPECT_EQ(about->copyButton()->text(), QStringLiteral("Copied"));
    Screenshot::save(about, QStringLiteral("settings-about-copied"));
    bed.timers.advance(1000ms);
    about->copyButton()->click(); // the label still returns 1.4 s after the first click
    bed.timers.advance(400ms);
    EXPECT_EQ(about->copyButton()->text(), QStringLiteral("Copy"));

    about->feedbackRow()->click();
    ASSERT_EQ(bed.openedUrls.size(), 1);
    EXPECT_EQ(bed.openedUrls[0].scheme(), QStringLiteral("mailto"));
    auto *year = about->findChild<QLabel *>(QStringLiteral("yearLine"));
    ASSERT_TRUE(year);
    EXPECT_TRUE(year->text().contains(QString::number(QDate::currentDate().year())));
}

TEST_F(SettingsViewTest, RecentPromptsPageShowsPromptsAsPlainTextAndGoesBackWithEscape)
{
    auto view = open();
    view->historySection()->recentPromptsRow()->click();
    settle();
    ASSERT_EQ(view->route(), SettingsView::Route::recentPrompts);
    ASSERT_TRUE(view->recentPromptsView());
    EXPECT_TRUE(view->recentPromptsView()->showsPlaceholder());
    Screenshot::save(view.get(), QStringLiteral("settings-recent-prompts-empty"));

    const QString markup = QStringLiteral("<h1>Not a heading</h1>\n<img src=x onerror=alert(1)> **keep** me");
    bed.recentPrompts->add(QStringLiteral("# Older prompt\nFirst steps."));
    bed.recentPrompts->add(markup);
    settle();
    RecentPromptsView *page = view->recentPromptsView();
    EXPECT_FALSE(page->showsPlaceholder());
    EXPECT_EQ(page->list()->count(), 2);
    EXPECT_EQ(page->model().selectedEntry()->prompt, QStringLiteral("# Older prompt\nFirst steps."))
        << "a prompt added while the page is open leaves the selection alone";
    page->list()->setCurrentRow(0); // a click on the newest
    EXPECT_EQ(page->promptText()->toPlainText(), markup) << "the prompt is shown as it is, not as markup";
    Screenshot::save(view.get(), QStringLiteral("settings-recent-prompts-full"));

    page->copyButton()->click();
    EXPECT_EQ(bed.copiedTexts, QStringList{markup});
    EXPECT_EQ(page->copyButton()->text(), QStringLiteral("Copied"));
    page->deleteButton()->click();
    EXPECT_EQ(bed.recentPrompts->prompts().size(), 1);
    EXPECT_EQ(page->model().selectedEntry()->prompt, QStringLiteral("# Older prompt\nFirst steps."));

    // Escape goes back; the root page is built anew.
    QTest::keyClick(view->subpage(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->route() == SettingsView::Route::root; }, 2000));
    EXPECT_TRUE(view->apiAuthSection());
}

TEST_F(SettingsViewTest, ALongPromptIsShownAPartAtATimeAndCopiedWhole)
{
    // Near the answer cap, as one line with nowhere to wrap: laid out whole it took minutes.
    const QString prompt(12'000'000, u'x');
    bed.recentPrompts->add(prompt);
    auto view = open();
    view->historySection()->recentPromptsRow()->click();
    settle();
    LongPlainTextView *text = view->recentPromptsView()->promptText();
    EXPECT_EQ(text->text(), prompt);
    EXPECT_EQ(text->shownLength(), LongPlainTextView::kPartLength);
    EXPECT_EQ(text->document()->characterCount(), LongPlainTextView::kPartLength + 1);

    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    EXPECT_EQ(text->shownLength(), 2 * LongPlainTextView::kPartLength) << "scrolling to the end shows the next part";
    EXPECT_EQ(text->document()->blockCount(), 2) << "on a line of its own";

    view->recentPromptsView()->copyButton()->click();
    ASSERT_EQ(bed.copiedTexts.size(), 1);
    EXPECT_EQ(bed.copiedTexts.first().size(), prompt.size());
}

TEST_F(SettingsViewTest, AHistoryFileThatCannotBeWrittenIsReported)
{
    // A file where the history's folder should be.
    QFile blocker(bed.dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    bed.recentPrompts = std::make_unique<RecentPromptStore>(bed.dir.filePath(QStringLiteral("blocked/recent_prompts.json")));
    auto view = open();
    auto *problem = view->historySection()->saveProblemLabel();
    EXPECT_FALSE(problem->isVisible());
    bed.recentPrompts->add(QStringLiteral("kept in memory"));
    settle();
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().contains(QStringLiteral("could not be saved")));
    Screenshot::save(view->historySection(), QStringLiteral("settings-history-save-failed"));
}
