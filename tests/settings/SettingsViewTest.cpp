// The settings window's pages and sections over fakes: what they show, what their controls
// change, and pictures of every section and state (build/screenshots/settings-*.png).
#include "settings/APIAuthSection.h"
#include "settings/APIKeyFieldModel.h"
#include "settings/AboutSupportSection.h"
#include "settings/AppBehaviorSection.h"
#include "settings/CaptureSection.h"
#include "settings/ConfirmationDialog.h"
#include "settings/HistorySection.h"
#include "settings/MicrophonePicker.h"
#include "settings/OutputModeSection.h"
#include "settings/PageTransition.h"
#include "settings/RecentPromptsBrowserModel.h"
#include "settings/RecentPromptsView.h"
#include "settings/SegmentedControl.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsNavigationRow.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsSaveNotice.h"
#include "settings/SettingsStatusPill.h"
#include "settings/SettingsSubpage.h"
#include "settings/SettingsSwitch.h"
#include "settings/SettingsView.h"
#include "support/Listed.h"
#include "widgets/WarningNotice.h"
#include "support/Deferred.h"
#include "support/EventLoop.h"
#include "support/FileSizeLimit.h"
#include "support/QtPrinters.h"
#include "support/ReadOnlyMount.h"
#include "support/Screenshot.h"
#include "support/SettingsTestBed.h"
#include "support/WheelTurn.h"
#include "widgets/BalancedLabel.h"
#include "widgets/ElidedText.h"
#include "widgets/LongPlainTextView.h"
#include "widgets/SymbolButton.h"
#include "widgets/UnreadSettingsNotice.h"

#include "common/Async.h"
#include "common/Text.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QScrollBar>
#include <QTextDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTextCursor>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {
// Each test gets its own SettingsTestBed in `bed`, and every view is built from `bed.services()`
// as they stand at that moment. So a test sets up keys, prompts, preferences or replacement stores
// first and then calls open(); the helpers below navigate between the root page and Recent
// Prompts, and they photograph the root column at its full height.
class SettingsViewTest : public ::testing::Test
{
protected:
    // Builds a view over the bed's current services, sizes it to kWidth by 720, shows it and
    // settles it. The wheel test relies on the root page scrolling at this height, and the
    // save-notice test treats 1600 as a height at which the page fits.
    std::unique_ptr<SettingsView> open()
    {
        auto view = std::make_unique<SettingsView>(bed.services());
        view->resize(SettingsView::kWidth, 720);
        view->show();
        // Settled before returning, so that work started by showing (the keyring read, the first
        // layout) has run before the caller asserts anything.
        settle();
        return view;
    }
    // Called after each action whose effect arrives through queued events or coroutines, before
    // the test looks at widgets or stores.
    static void settle() { EventLoop::settle(); }
    // The whole root column at its full height (not only what the window shows).
    static void shootColumn(SettingsView &view, const QString &name)
    {
        // The scroll area's widget is the root column; it is resized to its size hint's height so
        // that the picture holds every section, not only the 720 pixels in view.
        QWidget *column = view.scrollArea()->widget();
        column->resize(column->width(), column->sizeHint().height());
        settle();
        Screenshot::save(column, name);
    }

    // Recent Prompts opened afresh (from the root page), once the pages have stopped moving.
    static void showRecentPrompts(SettingsView &view)
    {
        // Root first and then Recent Prompts, so the prompts page is built again on each call; the
        // unreadable-history tests rely on this to have the page "looked at again" after the file
        // is mended. A PageTransition child exists only while a slide runs, so its absence means
        // the page has settled.
        for (const auto route : {SettingsView::Route::root, SettingsView::Route::recentPrompts}) {
            view.setRoute(route);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !view.findChild<PageTransition *>(); }, 5000));
        }
    }
    // The history file a symbolic link to a file of 20 earlier prompts, so it is not read.
    void linkTheHistory(const QString &path, const QString &elsewhere)
    {
        {
            // Scoped so that `earlier` is gone before the link is made; the later tests expect
            // `elsewhere` to hold these 20 prompts once it is copied into place.
            RecentPromptStore earlier(elsewhere);
            for (int i = 1; i <= 20; ++i)
                earlier.add(QStringLiteral("# Earlier %1\nbody").arg(i));
        }
        // QFile::link does not create folders, so the parent of `path` (the "Lumko" folder in the
        // callers) is made first.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        // `path` becomes a symbolic link to `elsewhere`; the tests using this helper expect the
        // store to refuse it with "A symbolic link, not followed".
        ASSERT_TRUE(QFile::link(elsewhere, path));
        // Replaced before open(), so the views built afterwards use the store over the link.
        bed.recentPrompts = std::make_unique<RecentPromptStore>(path);
    }

    // gtest builds a fresh fixture for each test, so no keyring, preferences or history carry over
    // between tests.
    SettingsTestBed bed;
};
} // namespace

// The six titles in the order the test expects: five direct SettingsSection children of the
// column, then About & Support.
TEST_F(SettingsViewTest, TheRootPageStacksTheSixSectionsInOrder)
{
    bed.storeKey(QStringLiteral("sk-stored-key"));
    auto view = open();
    EXPECT_EQ(view->route(), SettingsView::Route::root);
    QStringList titles;
    // FindDirectChildrenOnly keeps this to sections that sit directly in the column; About &
    // Support's title comes through its section() on the next line instead.
    for (auto *section : view->scrollArea()->widget()->findChildren<SettingsSection *>(Qt::FindDirectChildrenOnly))
        titles << section->title();
    titles << view->aboutSupportSection()->section()->title();
    EXPECT_EQ(titles, (QStringList{"API & Authentication", "Capture", "Output Mode", "History", "App Behavior", "About & Support"}));
    // The width is expected to be 720 after open() resized the view to kWidth, and the page is
    // expected to open scrolled to the top.
    EXPECT_EQ(view->width(), 720);
    EXPECT_EQ(view->minimumHeight(), 400);
    EXPECT_EQ(view->scrollArea()->verticalScrollBar()->value(), 0);
    Screenshot::save(view.get(), QStringLiteral("settings-window"));
    shootColumn(*view, QStringLiteral("settings-root-page"));
    // One picture per section, each named after its class, for example
    // "settings-section-CaptureSection".
    for (QWidget *section : std::initializer_list<QWidget *>{view->apiAuthSection(), view->captureSection(), view->outputModeSection(),
                                                            view->historySection(), view->appBehaviorSection(), view->aboutSupportSection()})
        Screenshot::save(section, QStringLiteral("settings-section-") + section->metaObject()->className());
}

TEST_F(SettingsViewTest, TheKeyFieldIsMaskedUntilRevealedAndShowsEachState)
{
    // With a stored key and no check run, the section opens as verified; the last test also
    // expects no key check in this case.
    bed.storeKey(QStringLiteral("sk-stored-key"));
    auto view = open();
    APIAuthSection *section = view->apiAuthSection();
    QLineEdit *field = section->keyField();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->text(), QStringLiteral("sk-stored-key"));
    EXPECT_EQ(section->statusPill()->kind(), SettingsStatusPill::Kind::verified);
    Screenshot::save(section, QStringLiteral("settings-key-verified-masked"));

    // The eye is found by its object name; each click toggles the echo mode, and rawKey() gives
    // the stored key whatever is shown.
    section->findChild<SymbolButton *>(QStringLiteral("revealButton"))->click();
    EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(section->model().rawKey(), QStringLiteral("sk-stored-key"));
    Screenshot::save(section, QStringLiteral("settings-key-revealed"));
    section->findChild<SymbolButton *>(QStringLiteral("revealButton"))->click();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);

    // A rejected key.
    bed.keyVerdict = KeyValidationResult::invalid;
    field->setFocus();
    // selectAll makes the typed text replace the stored key rather than add to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("sk-wrong"));
    EXPECT_EQ(section->statusPill()->kind(), SettingsStatusPill::Kind::unverified);
    Screenshot::save(section, QStringLiteral("settings-key-unverified-edited"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(section->statusPill()->kind(), SettingsStatusPill::Kind::invalid);
    EXPECT_EQ(Listed::first(bed.secrets.items), QByteArray("sk-stored-key"));
    Screenshot::save(section, QStringLiteral("settings-key-invalid"));

    // A check under way: "Revalidate" is off while it runs.
    auto waiting = std::make_shared<bool>(true);
    auto services = bed.services();
    services.validateKey = [waiting](QString) -> QCoro::Task<KeyValidationResult> {
        const CancellationToken uncancelled;
        const std::chrono::milliseconds pollStep = 20ms;
        while (*waiting) {
            const bool slept = co_await Async::sleep(pollStep, uncancelled);
            (void)slept;
        }
        co_return KeyValidationResult::valid;
    };
    // A second view over the changed copy of the services; `bed.services()` itself still uses the
    // bed's own validator.
    SettingsView checking(services);
    checking.resize(720, 720);
    checking.show();
    settle();
    // While the check is pending, the pill reads checking and the Revalidate button is disabled.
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
    // The keyring read now fails with accessDenied; the next view shows the problem label, and its
    // text carries the error's message.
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
    // A device name holding markup and an ampersand. The expected entry list shows that the bed
    // already lists mic-a and mic-b before it.
    bed.microphones.deviceList.push_back({QStringLiteral("html"), QStringLiteral("<b>Loud</b> & clear")});
    // A stored device that is not in the list.
    bed.preferences->setMicrophoneDeviceID(QStringLiteral("unplugged-usb"));
    auto view = open();
    MicrophonePicker *picker = view->captureSection()->microphonePicker();
    // The order: an empty id first, then the listed devices in list order, then the stored missing
    // id last.
    EXPECT_EQ(picker->entryIDs(), (QStringList{QString(), "mic-a", "mic-b", "html", "unplugged-usb"}));
    // The name is shown as the raw string wrapped by Text::directionIsolated, not as rendered
    // markup.
    EXPECT_EQ(picker->itemText(picker->findData(QStringLiteral("html"))), Text::directionIsolated(QStringLiteral("<b>Loud</b> & clear")));
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("unplugged-usb"));
    EXPECT_TRUE(picker->currentText().contains(QStringLiteral("not connected")));
    Screenshot::save(view->captureSection(), QStringLiteral("settings-capture-missing-microphone"));

    // Only the user's pick is stored.
    picker->activated(picker->findData(QStringLiteral("mic-a")));
    EXPECT_EQ(bed.defaults->stringValue(PreferencesStore::microphoneDeviceIDKey), QStringLiteral("mic-a"));
    // Removing the first device (mic-a) and announcing the change keeps mic-a selected and stored:
    // a change in the device list does not rewrite the stored choice.
    bed.microphones.deviceList.erase(bed.microphones.deviceList.begin());
    bed.microphones.announceChange();
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("mic-a"));
    EXPECT_EQ(bed.defaults->stringValue(PreferencesStore::microphoneDeviceIDKey), QStringLiteral("mic-a"));

    // The description follows the permission.
    EXPECT_EQ(view->captureSection()->microphoneRow()->description(), QStringLiteral("Input device used to record your narration."));
    // With microphone access denied, the row's description points at setup instead.
    bed.permissionBackend->microphone = PermissionBackend::MicrophoneAuthorization::denied;
    bed.permissions->refresh();
    EXPECT_EQ(view->captureSection()->microphoneRow()->description(),
              QStringLiteral("Microphone access isn't granted — re-run setup to enable it."));
    // No microphone at all is no refusal.
    const auto devices = bed.microphones.deviceList;
    bed.microphones.deviceList.clear();
    bed.microphones.announceChange();
    // An empty list together with the unavailable authorization reads as "no microphone found",
    // not as a refusal.
    bed.permissionBackend->microphone = PermissionBackend::MicrophoneAuthorization::unavailable;
    bed.permissions->refresh();
    EXPECT_EQ(view->captureSection()->microphoneRow()->description(),
              QStringLiteral("No microphone found — plug one in, or start your sound server."));
    // A sound server that is there but does not answer is not told to start, whatever the last
    // check of the permissions found: the list says why it is empty.
    for (const auto authorization : {PermissionBackend::MicrophoneAuthorization::unavailable,
                                     PermissionBackend::MicrophoneAuthorization::notAnswering,
                                     PermissionBackend::MicrophoneAuthorization::authorized}) {
        // Each pass sets the authorization and refreshes first, then makes the server silent. The
        // description must be the same in every pass, so it follows the device list rather than
        // the permission check.
        SCOPED_TRACE(int(authorization));
        bed.permissionBackend->microphone = authorization;
        bed.permissions->refresh();
        bed.microphones.serverAnswers = false;
        bed.microphones.announceChange();
        EXPECT_EQ(view->captureSection()->microphoneRow()->description(),
                  QStringLiteral("Your sound server isn’t answering — wait a moment, or restart it."));
        // Nor while its first list is still on its way: Lumko is still asking, and the chosen
        // microphone is not said to be gone.
        bed.microphones.listPending = true;
        bed.microphones.announceChange();
        EXPECT_EQ(view->captureSection()->microphoneRow()->description(),
                  QStringLiteral("Still asking your sound server for its microphones — wait a moment."));
        EXPECT_EQ(picker->currentText(), Text::directionIsolated(QStringLiteral("mic-a")));
        // The pass ends with the server answering and nothing pending, so the next authorization
        // starts from "No microphone found".
        bed.microphones.listPending = false;
        bed.microphones.serverAnswers = true;
        bed.microphones.announceChange();
        EXPECT_EQ(view->captureSection()->microphoneRow()->description(),
                  QStringLiteral("No microphone found — plug one in, or start your sound server."));
    }
    bed.permissionBackend->microphone = PermissionBackend::MicrophoneAuthorization::unavailable;
    bed.permissions->refresh();
    // Plugged in again while nothing asks the permissions anew (no hot key, no setup window): the
    // row says what the list beside it shows.
    bed.microphones.deviceList = devices;
    bed.microphones.announceChange();
    EXPECT_EQ(bed.permissions->microphoneStatus(), PermissionStatus::unavailable);
    EXPECT_EQ(view->captureSection()->microphoneRow()->description(), QStringLiteral("Input device used to record your narration."));
    // And a window opened then says so from the start.
    auto another = open();
    EXPECT_EQ(another->captureSection()->microphoneRow()->description(), QStringLiteral("Input device used to record your narration."));
    // Opened while no microphone is listed (no sound server running yet), it says so from the
    // start too, whatever the last check of the permissions found.
    bed.permissionBackend->microphone = PermissionBackend::MicrophoneAuthorization::authorized;
    bed.permissions->refresh();
    bed.microphones.deviceList.clear();
    auto empty = open();
    EXPECT_EQ(empty->captureSection()->microphoneRow()->description(),
              QStringLiteral("No microphone found — plug one in, or start your sound server."));
}

TEST_F(SettingsViewTest, ResetAndClearHistoryChangeNothingUntilConfirmed)
{
    bed.preferences->setMicrophoneDeviceID(QStringLiteral("mic-b"));
    bed.preferences->setDefaultOutputMode(OutputMode::explain);
    bed.recentPrompts->add(QStringLiteral("# A prompt\nbody"));
    auto view = open();
    // explain sits at index 1; the reset below gives instruct at index 0.
    EXPECT_EQ(view->outputModeSection()->picker()->currentIndex(), 1);

    // The first pass answers no and the second yes, with both buttons clicked in each. That makes
    // four confirmations: reset and clear from the no pass, then reset and clear from the yes
    // pass. Nothing changes after no; after yes the microphone is cleared, the mode is instruct
    // and the history is empty.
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
    // With the history emptied, Clear History is disabled.
    EXPECT_FALSE(view->historySection()->clearButton()->isEnabled()) << "nothing left to clear";

}

// A question blocks its own window only, so the window may be sent to Recent Prompts while it
// waits (from the tray panel): the page that asked goes, and its question with it, unanswered.
TEST_F(SettingsViewTest, AQuestionGoesWithThePageThatAskedIt)
{
    bed.preferences->setDefaultOutputMode(OutputMode::explain);
    bed.recentPrompts->add(QStringLiteral("# A prompt\nbody"));
    SettingsServices services = bed.services();
    // The real dialog replaces the bed's scripted answer, so a modal question actually runs, and
    // click() below blocks inside its event loop.
    services.confirm = &ConfirmationDialog::ask;
    SettingsView view(services);
    view.resize(SettingsView::kWidth, 720);
    view.show();
    settle();
    // The buttons are fetched by lambdas at click time: each pass goes back to the root page,
    // which is built anew, so a pointer taken earlier would belong to the old page.
    const std::pair<const char *, std::function<SettingsButton *()>> buttons[] = {
        {"Reset", [&] { return view.appBehaviorSection()->resetButton(); }},
        {"Clear History", [&] { return view.historySection()->clearButton(); }},
    };
    for (const auto &[name, button] : buttons) {
        SCOPED_TRACE(name);
        // The second pass starts from Recent Prompts, where the first pass left the view, so it
        // returns to the root page first.
        view.setRoute(SettingsView::Route::root);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.findChild<PageTransition *>(); }, 5000));
        bool gone = false;
        // Posted before the click, this runs inside the dialog's modal loop. The QPointer turns
        // null if the dialog is deleted. The route changes while the question waits, and if the
        // question is still showing after 2 s, Escape ends it so that click() returns.
        QTimer::singleShot(0, [&] {
            const QPointer<QWidget> question = QApplication::activeModalWidget();
            if (!question) {
                ADD_FAILURE() << "no question";
                return;
            }
            view.setRoute(SettingsView::Route::recentPrompts);
            gone = QTest::qWaitFor([&] { return !question || !question->isVisible(); }, 2000);
            if (!gone)
                QTest::keyClick(question, Qt::Key_Escape); // answered, so that the test goes on
        });
        // click() returns only when the question has ended, one way or the other.
        button()->click();
        EXPECT_TRUE(gone) << "the question outlived the page that asked it";
        EXPECT_EQ(view.route(), SettingsView::Route::recentPrompts);
    }
    // Neither action took effect: a question that goes with its page counts as no answer.
    EXPECT_EQ(bed.preferences->defaultOutputMode(), OutputMode::explain);
    EXPECT_EQ(bed.recentPrompts->prompts().size(), 1);
}

TEST_F(SettingsViewTest, ConfirmationsAreDarkDialogsSizedToTheirText)
{
    // Both requests are run through the real dialog, once answered with Return and once with
    // Escape.
    for (const auto &request : {AppBehaviorSection::resetRequest(), HistorySection::clearRequest()}) {
        SCOPED_TRACE(request.confirmTitle.toStdString());
        for (const Qt::Key answer : {Qt::Key_Return, Qt::Key_Escape}) {
            // Looked at while it runs, then answered from the keyboard.
            QTimer::singleShot(0, [&] {
                QWidget *dialog = QApplication::activeModalWidget();
                if (!dialog) {
                    ADD_FAILURE() << "no dialog";
                    return;
                }
                settle();
                QStringList texts;
                // For each text label: no pixmap; at most three lines, counting height divided by
                // line spacing; and at least as tall as its text needs at its width.
                for (auto *label : dialog->findChildren<QLabel *>()) {
                    EXPECT_TRUE(label->pixmap().isNull()) << "no raster picture (blurry when scaled)";
                    if (label->text().isEmpty())
                        continue;
                    texts << label->text();
                    // Wide enough that no text breaks into a column of short lines, tall enough for all of it.
                    EXPECT_LE(label->height() / label->fontMetrics().lineSpacing(), 3) << label->text().toStdString();
                    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
                }
                EXPECT_TRUE(texts.contains(request.message));
                EXPECT_TRUE(texts.contains(request.informativeText));
                // QMap keeps its keys sorted, so the expected list is in sorted order: "Cancel"
                // sorts before both "Clear History" ("Ca" < "Cl") and "Reset". The check also
                // fails if the dialog has any other button.
                QMap<QString, QAbstractButton *> buttons;
                for (auto *button : dialog->findChildren<QAbstractButton *>())
                    buttons[button->text()] = button;
                EXPECT_EQ(buttons.keys(), (QStringList{QStringLiteral("Cancel"), request.confirmTitle}));
                if (buttons.contains(request.confirmTitle) && buttons.contains(QStringLiteral("Cancel"))) {
                    // The confirming button's x is greater than Cancel's, so it stands to the
                    // right.
                    EXPECT_GT(buttons[request.confirmTitle]->x(), buttons[QStringLiteral("Cancel")]->x()) << "the answer that goes ahead stands last";
                }
                EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
                EXPECT_EQ(dialog->size(), dialog->sizeHint()) << "as large as its content";
                // The pixel at (4, 4) must have a gray value below 60 for the dialog to count as
                // dark.
                EXPECT_LT(qGray(dialog->grab().toImage().pixel(4, 4)), 60) << "dark";
                if (answer == Qt::Key_Return)
                    Screenshot::save(dialog, QStringLiteral("settings-confirm-") + request.confirmTitle.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
                QTest::keyClick(dialog, answer);
            });
            // Return answers with the default (confirming) button, Escape cancels.
            EXPECT_EQ(ConfirmationDialog::ask(request, nullptr), answer == Qt::Key_Return);
        }
    }
}

TEST_F(SettingsViewTest, OutputModeAndTheBehaviourRowsWriteWhatTheySay)
{
    auto view = open();
    SegmentedControl *modes = view->outputModeSection()->picker();
    // A click at the centre of segment 1 stores the mode as the string "explain".
    QTest::mouseClick(modes, Qt::LeftButton, {}, modes->segmentRect(1).center());
    EXPECT_EQ(bed.defaults->stringValue(PreferencesStore::defaultOutputModeKey), QStringLiteral("explain"));

    AppBehaviorSection *behaviour = view->appBehaviorSection();
    // With nothing stored the switch reads on; after a click the store holds false and
    // CrashReporting::isEnabled() follows.
    EXPECT_TRUE(behaviour->crashReportsSwitch()->isChecked()) << "no stored value reads as on";
    behaviour->crashReportsSwitch()->click();
    EXPECT_EQ(bed.defaults->boolValue(QStringLiteral("crashReporting.isEnabled")), false);
    EXPECT_FALSE(CrashReporting::isEnabled());

    // The switch goes on and then off. With approvalRequired set, the third click ends with the
    // switch unchecked again.
    behaviour->launchAtLoginSwitch()->click();
    EXPECT_TRUE(bed.loginItems.enabled);
    EXPECT_TRUE(behaviour->launchAtLoginSwitch()->isChecked());
    behaviour->launchAtLoginSwitch()->click();
    bed.loginItems.approvalRequired = true;
    behaviour->launchAtLoginSwitch()->click();
    EXPECT_FALSE(behaviour->launchAtLoginSwitch()->isChecked()) << "a registration the system holds back springs back";

    // Onboarding is marked done at the apiKey step, with both "requested" flags set, so that the
    // asserts show what rerunning setup undoes: not completed, back at welcome, both keys removed,
    // and the onboarding window opened once.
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

TEST_F(SettingsViewTest, TheWheelOverAnyControlScrollsThePageAndChangesNothing)
{
    bed.recentPrompts->add(QStringLiteral("# A prompt\nbody")); // so that "Clear History…" takes part
    auto view = open();
    QScrollBar *bar = view->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page does not scroll at the window's size";
    // Reads the settings file's bytes, or empty bytes if it cannot be opened; any write in between
    // changes them.
    const auto stored = [&] {
        QFile file(bed.defaults->filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = stored();
    const QString microphone = view->captureSection()->microphonePicker()->currentText();

    int controls = 0;
    // Every descendant that takes Tab focus and is visible in the window counts as a control.
    for (QWidget *control : view->scrollArea()->widget()->findChildren<QWidget *>()) {
        if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(view.get()))
            continue;
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(control->metaObject()->className(), control->objectName()).toStdString());
        ++controls;
        // The control is brought into view. If that leaves the page at its maximum, it is pulled
        // back 40 pixels so that a downward wheel still has room to scroll.
        view->scrollArea()->ensureWidgetVisible(control);
        if (bar->value() == bar->maximum())
            bar->setValue(bar->maximum() - 40); // room to go on down
        const int position = bar->value();
        // A downward wheel turn over the control must move the page, not the control's own value.
        WheelTurn::down(control);
        settle();
        EXPECT_GT(bar->value(), position) << "the page did not scroll";
    }
    // At least nine controls must have been tried, and neither the microphone picker's text nor
    // the stored bytes may have changed.
    EXPECT_GE(controls, 9);
    EXPECT_EQ(view->captureSection()->microphonePicker()->currentText(), microphone);
    EXPECT_EQ(stored(), before) << "the wheel changed a setting";
}

// A build that sends no crash reports, or checks for no updates, says so in the row instead of
// offering a switch that is on or a button that does nothing; the stored crash-report choice is
// left for a build that sends them.
TEST_F(SettingsViewTest, RowsOfServicesTheBuildLacksSaySo)
{
    const QString key = QStringLiteral("crashReporting.isEnabled");
    struct Build
    {
        const char *name;
        bool sendsCrashReports;
        QUrl feed;
    };
    // Two builds: one with no crash-report sending and no update feed (empty URL), and one with
    // both.
    const Build builds[] = {
        {"neither endpoint nor feed", false, QUrl()},
        {"both", true, QUrl(QStringLiteral("https://updates.example.com/feed.json"))},
    };
    // The first pass leaves the key unset. The second stores false, and that value then stays for
    // both builds of that pass.
    for (const std::optional<bool> stored : {std::optional<bool>(), std::optional<bool>(false)}) {
        if (stored)
            bed.defaults->setValue(key, *stored);
        for (const Build &build : builds) {
            SCOPED_TRACE(std::string(build.name) + (stored ? ", turned off" : ", nothing stored"));
            bed.sendsCrashReports = build.sendsCrashReports;
            // The updater is replaced with the build's feed; an empty QUrl stands for a build
            // without update checks.
            bed.updater = std::make_unique<UpdaterViewModel>(build.feed, QStringLiteral("0.1.0"), &bed.network);
            auto view = open();
            AppBehaviorSection *behaviour = view->appBehaviorSection();
            SettingsSwitch *toggle = behaviour->crashReportsSwitch();
            AboutSupportSection *about = view->aboutSupportSection();
            if (build.sendsCrashReports) {
                EXPECT_TRUE(toggle->isVisibleTo(view.get()));
                // value_or(true): with nothing stored the switch is on, and with false stored it
                // is off.
                EXPECT_EQ(toggle->isChecked(), stored.value_or(true));
                EXPECT_TRUE(behaviour->crashReportsRow()->description().startsWith(QStringLiteral("Helps fix crashes")));
                EXPECT_TRUE(about->updateButton()->isVisibleTo(view.get()));
                EXPECT_TRUE(about->updateButton()->isEnabled());
                EXPECT_EQ(about->updateRow()->description(), QStringLiteral("See if a newer version of Lumko is available."));
            } else {
                EXPECT_FALSE(toggle->isVisibleTo(view.get())) << "a switch that says reports go out";
                EXPECT_EQ(behaviour->crashReportsRow()->description(), AppBehaviorSection::noCrashReportsText);
                EXPECT_FALSE(about->updateButton()->isVisibleTo(view.get()));
                EXPECT_EQ(about->updateRow()->description(), AboutSupportSection::noUpdateChecksText);
                Screenshot::save(view->scrollArea()->widget(), QStringLiteral("settings-build-without-reports-or-updates"));
            }
            // boolValue returns an optional that is compared with `stored`, so a build that hides
            // the switch must leave the stored choice exactly as it was.
            EXPECT_EQ(bed.defaults->boolValue(key), stored) << "the stored choice changed";
        }
    }
}

TEST_F(SettingsViewTest, AboutCopiesDiagnosticsWithoutTheKeyAndOpensLinksWithTheDesktop)
{
    bed.storeKey(QStringLiteral("sk-never-in-reports"));
    auto view = open();
    AboutSupportSection *about = view->aboutSupportSection();
    EXPECT_FALSE(about->updateButton()->isEnabled()) << "no update feed in this build";

    // The copied diagnostics must not contain the stored key but must contain the hot key, and the
    // button then reads "Copied".
    about->copyButton()->click();
    ASSERT_EQ(bed.copiedTexts.size(), 1);
    EXPECT_FALSE(bed.copiedTexts[0].contains(QStringLiteral("sk-never"))) << bed.copiedTexts[0].toStdString();
    EXPECT_TRUE(bed.copiedTexts[0].contains(QStringLiteral("Super+Shift+R")));
    EXPECT_EQ(about->copyButton()->text(), QStringLiteral("Copied"));
    Screenshot::save(about, QStringLiteral("settings-about-copied"));
    // The bed's timers are advanced by hand. The first click is at 0 and the second at 1000 ms;
    // 400 ms later, at 1400 ms, the label must read "Copy" again, so the second click does not
    // restart the wait.
    bed.timers.advance(1000ms);
    about->copyButton()->click(); // the label still returns 1.4 s after the first click
    bed.timers.advance(400ms);
    EXPECT_EQ(about->copyButton()->text(), QStringLiteral("Copy"));

    // The feedback row opens a mailto URL through the bed.
    about->feedbackRow()->click();
    ASSERT_EQ(bed.openedUrls.size(), 1);
    EXPECT_EQ(bed.openedUrls[0].scheme(), QStringLiteral("mailto"));
    // The line found by its object name must contain this year's number.
    auto *year = about->findChild<QLabel *>(QStringLiteral("yearLine"));
    ASSERT_TRUE(year);
    EXPECT_TRUE(year->text().contains(QString::number(QDate::currentDate().year())));
}

TEST_F(SettingsViewTest, RecentPromptsPageShowsPromptsAsPlainTextAndGoesBackWithEscape)
{
    auto view = open();
    view->historySection()->recentPromptsRow()->click();
    // The page has slid in before its pictures are taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->findChild<PageTransition *>(); }, 5000));
    ASSERT_EQ(view->route(), SettingsView::Route::recentPrompts);
    ASSERT_TRUE(view->recentPromptsView());
    // With no prompts, the page shows its placeholder.
    EXPECT_TRUE(view->recentPromptsView()->showsPlaceholder());
    Screenshot::save(view.get(), QStringLiteral("settings-recent-prompts-empty"));

    // HTML tags, an event attribute and Markdown emphasis, all of which must show as literal
    // characters.
    const QString markup = QStringLiteral("<h1>Not a heading</h1>\n<img src=x onerror=alert(1)> **keep** me");
    // The older prompt is added first, so the markup prompt, added last, is the newest and sits at
    // row 0.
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

    // Copy puts exactly the selected prompt into the bed's copied texts.
    page->copyButton()->click();
    EXPECT_EQ(bed.copiedTexts, QStringList{markup});
    EXPECT_EQ(page->copyButton()->text(), QStringLiteral("Copied"));
    // Delete removes the selected (markup) prompt, and the older one is selected afterwards.
    page->deleteButton()->click();
    EXPECT_EQ(bed.recentPrompts->prompts().size(), 1);
    EXPECT_EQ(page->model().selectedEntry()->prompt, QStringLiteral("# Older prompt\nFirst steps."));

    // Escape goes back; the root page is built anew.
    QTest::keyClick(view->subpage(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->route() == SettingsView::Route::root; }, 2000));
    EXPECT_TRUE(view->apiAuthSection());
}

TEST_F(SettingsViewTest, RecentPromptTitlesShowInTheirOwnOrder)
{
    auto view = open();
    view->historySection()->recentPromptsRow()->click();
    settle();
    RecentPromptsView *page = view->recentPromptsView();
    ASSERT_TRUE(page);
    // The title comes from the "## " heading line. The plain title's picture is taken first as the
    // reference.
    bed.recentPrompts->add(QStringLiteral("## Invoice fdp.exe\nText."));
    settle();
    const QImage plain = page->detailTitle()->grab().toImage();
    bed.recentPrompts->clear();
    // The same title with a U+202E direction control before "fdp.exe".
    bed.recentPrompts->add(QStringLiteral("## Invoice \u202Efdp.exe\nText."));
    settle();
    page->list()->setCurrentRow(0);
    // The model keeps the control character, but the picture must match the plain one pixel for
    // pixel, so the control changes neither the order nor the look.
    ASSERT_EQ(page->model().selectedEntry()->title, QStringLiteral("Invoice \u202Efdp.exe")) << "the stored title is kept as it is";
    EXPECT_EQ(page->detailTitle()->grab().toImage(), plain) << "shown reversed";
}

TEST_F(SettingsViewTest, APromptsDirectionControlsAreShownAndCopiedAsTheyAre)
{
    // The prompt holds direction controls on both of its lines.
    const QString prompt = QStringLiteral("Rename \u202Efdp.exe\u202C\n\u2067done\u2069");
    bed.recentPrompts->add(prompt);
    auto view = open();
    view->historySection()->recentPromptsRow()->click();
    settle();
    // The view shows each control as a visible "⟨U+…⟩" token, while Copy and the store keep the
    // raw characters.
    EXPECT_EQ(view->recentPromptsView()->promptText()->toPlainText(), QStringLiteral("Rename ⟨U+202E⟩fdp.exe⟨U+202C⟩\n⟨U+2067⟩done⟨U+2069⟩"));
    view->recentPromptsView()->copyButton()->click();
    EXPECT_EQ(bed.copiedTexts, QStringList{prompt});
    EXPECT_EQ(Listed::first(bed.recentPrompts->prompts()).prompt, prompt);

    // A selection copied from the text gives the prompt's own characters too.
    LongPlainTextView *text = view->recentPromptsView()->promptText();
    const QString shown = text->toPlainText();
    const QString part = QStringLiteral("fdp.exe⟨U+202C⟩\n⟨U+2067⟩done");
    QTextCursor selection(text->document());
    selection.setPosition(int(shown.indexOf(part)));
    selection.setPosition(int(shown.indexOf(part) + part.size()), QTextCursor::KeepAnchor);
    text->setTextCursor(selection);
    // Cleared first so that an earlier clipboard value cannot pass the check.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("fdp.exe\u202C\n\u2067done"));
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
    // text() holds the whole prompt, while only kPartLength characters are in the document.
    // characterCount() also counts the document's final paragraph separator, hence the + 1.
    EXPECT_EQ(text->text(), prompt);
    EXPECT_EQ(text->shownLength(), LongPlainTextView::kPartLength);
    EXPECT_EQ(text->document()->characterCount(), LongPlainTextView::kPartLength + 1);

    // Scrolling to the bottom appends the next part as a second block, so twice kPartLength is
    // shown.
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    EXPECT_EQ(text->shownLength(), 2 * LongPlainTextView::kPartLength) << "scrolling to the end shows the next part";
    EXPECT_EQ(text->document()->blockCount(), 2) << "on a line of its own";

    // Copy gives the whole prompt, not only the part shown.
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
    // The problem stays hidden until a save fails; the prompt added next is expected to stay in
    // memory while the label reports that it could not be saved.
    EXPECT_FALSE(problem->isVisible());
    bed.recentPrompts->add(QStringLiteral("kept in memory"));
    settle();
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().contains(QStringLiteral("could not be saved")));
    Screenshot::save(view->historySection(), QStringLiteral("settings-history-save-failed"));
}

TEST_F(SettingsViewTest, AHistoryThatCannotBeReadIsSaidInPlaceOfThePlaceholder)
{
    // The history file is a link, so it is not read; later the user puts the file itself there.
    const QString path = bed.dir.filePath(QStringLiteral("Lumko/recent_prompts.json"));
    const QString elsewhere = bed.dir.filePath(QStringLiteral("elsewhere.json"));
    linkTheHistory(path, elsewhere);
    auto view = open();
    showRecentPrompts(*view);
    RecentPromptsView *page = view->recentPromptsView();
    // An unreadable history replaces the placeholder with its reason, which names the path and
    // must not be cut off.
    EXPECT_TRUE(page->showsUnreadableHistory());
    EXPECT_FALSE(page->showsPlaceholder());
    auto *reason = page->findChild<QLabel *>(QStringLiteral("unreadableReason"));
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->text(), QStringLiteral("A symbolic link, not followed: ") + path);
    EXPECT_GE(reason->height(), reason->heightForWidth(reason->width())) << "the reason is cut";
    Screenshot::save(view.get(), QStringLiteral("settings-recent-prompts-unreadable"));

    // Mended while Lumko runs: looked at again, the page shows the prompts, not the old reason,
    // and reading them wrote nothing.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(elsewhere, path));
    const auto bytes = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    showRecentPrompts(*view);
    page = view->recentPromptsView();
    EXPECT_FALSE(page->showsUnreadableHistory());
    // All 20 prompts are listed, and the file's bytes still equal the source's, so reading did not
    // rewrite it.
    EXPECT_EQ(page->list()->count(), 20);
    EXPECT_EQ(bytes(path), bytes(elsewhere));
    // A new prompt is saved together with the 20 earlier ones and listed first.
    bed.recentPrompts->add(QStringLiteral("# Newest\nbody"));
    settle();
    EXPECT_FALSE(page->showsUnreadableHistory());
    ASSERT_EQ(page->list()->count(), 21);
    EXPECT_EQ(RecentPromptStore(path).prompts().size(), 21) << "saved with the earlier ones";
    EXPECT_EQ(page->model().prompts().first().title, QStringLiteral("Newest"));
}

TEST_F(SettingsViewTest, AHistoryThatCannotBeReadIsSaidAboveThePromptsOfThisRun)
{
    // The history file is a link, so it is not read: the list holds only what this run added.
    const QString path = bed.dir.filePath(QStringLiteral("Lumko/recent_prompts.json"));
    const QString elsewhere = bed.dir.filePath(QStringLiteral("elsewhere.json"));
    linkTheHistory(path, elsewhere);
    // Added before open(), while the history cannot be read, so the list holds only this run's
    // prompt.
    bed.recentPrompts->add(QStringLiteral("# This run\nbody"));
    auto view = open();
    showRecentPrompts(*view);
    RecentPromptsView *page = view->recentPromptsView();
    WarningNotice *notice = page->unreadableNotice();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("The saved history could not be read (a symbolic link, not followed: %1). Only the prompts "
                                             "made since Lumko started are listed.")
                                  .arg(path));
    auto *reason = notice->findChild<QLabel *>(QStringLiteral("unreadableHistoryReason"));
    ASSERT_TRUE(reason);
    EXPECT_GE(reason->height(), reason->heightForWidth(reason->width())) << "the reason is cut";
    QListWidget *list = page->list();
    ASSERT_EQ(list->count(), 1);
    // Compared in view coordinates: the notice's bottom edge must not be lower than the list's top
    // edge.
    EXPECT_LE(notice->mapTo(view.get(), QPoint(0, notice->height())).y(), list->mapTo(view.get(), QPoint()).y()) << "not above the list";
    Screenshot::save(view.get(), QStringLiteral("settings-recent-prompts-unread-above-the-list"));

    // The rows work as ever, and a prompt arriving leaves the notice where it is.
    page->model().setSelectedID(std::nullopt);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    page->copyButton()->click();
    EXPECT_EQ(bed.copiedTexts, QStringList{"# This run\nbody"});
    bed.recentPrompts->add(QStringLiteral("# Also this run\nbody"));
    settle();
    EXPECT_EQ(list->count(), 2);
    EXPECT_TRUE(notice->isVisible());

    // This run's prompts deleted, the empty list says it as before, in place of the placeholder.
    page->deleteButton()->click();
    page->deleteButton()->click();
    settle();
    EXPECT_TRUE(page->showsUnreadableHistory());
    EXPECT_FALSE(notice->isVisible());

    // Mended: looked at again, nothing more is said.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(elsewhere, path));
    showRecentPrompts(*view);
    page = view->recentPromptsView();
    EXPECT_EQ(page->list()->count(), 20);
    EXPECT_FALSE(page->unreadableNotice()->isVisible());
}

// The saved history can't be read and this run has made no prompt: its prompts are there all the
// same, so they can be cleared unseen, and once the file is mended they do not come back.
TEST_F(SettingsViewTest, AHistoryThatCannotBeReadCanBeClearedUnseen)
{
    const QString path = bed.dir.filePath(QStringLiteral("Lumko/recent_prompts.json"));
    const QString elsewhere = bed.dir.filePath(QStringLiteral("elsewhere.json"));
    linkTheHistory(path, elsewhere);
    auto view = open();
    SettingsButton *clear = view->historySection()->clearButton();
    // Clear History is enabled although this run has listed nothing, since the unread file still
    // holds prompts.
    EXPECT_TRUE(clear->isEnabled()) << "the unread prompts cannot be cleared";
    bed.confirmAnswer = true;
    clear->click();
    ASSERT_EQ(bed.confirmations.size(), 1);

    // The wording both messages below share once the history has been cleared.
    const QString cleared = QStringLiteral("the prompts saved in it are deleted as soon as it can be read.");
    showRecentPrompts(*view);
    RecentPromptsView *page = view->recentPromptsView();
    EXPECT_TRUE(page->showsUnreadableHistory());
    auto *reason = page->findChild<QLabel *>(QStringLiteral("unreadableReason"));
    ASSERT_TRUE(reason);
    // On the empty page the reason carries the clear; after a new prompt arrives, the notice above
    // the list says it instead.
    EXPECT_EQ(reason->text(), QStringLiteral("A symbolic link, not followed: %1. You cleared the history: ").arg(path) + cleared);
    EXPECT_GE(reason->height(), reason->heightForWidth(reason->width())) << "the reason is cut";
    Screenshot::save(view.get(), QStringLiteral("settings-recent-prompts-unread-cleared"));
    bed.recentPrompts->add(QStringLiteral("# After the clear\nbody"));
    settle();
    EXPECT_EQ(page->unreadableNotice()->text(),
              QStringLiteral("The saved history could not be read (a symbolic link, not followed: %1). You cleared it: ").arg(path) + cleared);

    // Mended: looked at again, only the prompt made since the clear is there, and saved.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(elsewhere, path));
    showRecentPrompts(*view);
    page = view->recentPromptsView();
    EXPECT_FALSE(page->showsUnreadableHistory());
    EXPECT_FALSE(page->unreadableNotice()->isVisible());
    EXPECT_EQ(page->list()->count(), 1);
    ASSERT_EQ(RecentPromptStore(path).prompts().size(), 1);
    EXPECT_EQ(RecentPromptStore(path).prompts().first().title, QStringLiteral("After the clear"));
}

// A history that could not be read and was set aside at the next prompt is named above the page,
// whole, in this run and the next, whatever is listed, until the history is cleared.
TEST_F(SettingsViewTest, AHistorySetAsideIsNamedUntilTheHistoryIsCleared)
{
    const QString path = bed.dir.filePath(QStringLiteral("Lumko/recent_prompts.json"));
    // A JSON array cut off partway through a value, so the file cannot be parsed.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile cutOff(path);
        ASSERT_TRUE(cutOff.open(QIODevice::WriteOnly));
        cutOff.write(R"([{"id":"8A3C2F1E-0B4D-4C5E-9F60-7A8B9C0D1E2F","prompt":"Earl)");
    }
    bed.recentPrompts = std::make_unique<RecentPromptStore>(path);
    auto view = open();
    showRecentPrompts(*view);
    ASSERT_TRUE(view->recentPromptsView()->showsUnreadableHistory());

    // The first new prompt makes the store set the unreadable file aside; keptAs() names where it
    // went, and that file must exist.
    bed.recentPrompts->add(QStringLiteral("# After\nbody"));
    settle();
    ASSERT_TRUE(bed.recentPrompts->keptAs());
    const QString kept = *bed.recentPrompts->keptAs();
    ASSERT_TRUE(QFileInfo::exists(kept));
    const QString said = QStringLiteral("Your earlier history could not be read; it was kept as %1. Only the prompts saved since are "
                                        "listed, and Clear History deletes that file too.")
                             .arg(kept);
    // Checks that the notice names the kept file in full: visible, with the expected text, not cut
    // off, above the list and within the window.
    const auto namesTheKeptFile = [&](RecentPromptsView *page) {
        WarningNotice *notice = page->unreadableNotice();
        ASSERT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->text(), said);
        auto *label = notice->findChild<QLabel *>(QStringLiteral("unreadableHistoryReason"));
        ASSERT_TRUE(label);
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "lines cut off";
        EXPECT_LE(notice->mapTo(view.get(), QPoint(0, notice->height())).y(), page->list()->mapTo(view.get(), QPoint()).y())
            << "not above the list";
        EXPECT_TRUE(view->rect().contains(QRect(notice->mapTo(view.get(), QPoint()), notice->size())));
    };
    {
        SCOPED_TRACE("this run");
        RecentPromptsView *page = view->recentPromptsView();
        EXPECT_FALSE(page->showsUnreadableHistory());
        EXPECT_EQ(page->list()->count(), 1);
        namesTheKeptFile(page);
        Screenshot::save(view.get(), QStringLiteral("settings-recent-prompts-kept-aside"));
    }

    // The next run says it as well; with this prompt deleted too, over the empty page.
    view.reset();
    bed.recentPrompts = std::make_unique<RecentPromptStore>(path);
    view = open();
    showRecentPrompts(*view);
    RecentPromptsView *page = view->recentPromptsView();
    {
        SCOPED_TRACE("the next run");
        EXPECT_EQ(page->list()->count(), 1);
        namesTheKeptFile(page);
    }
    // Deleting the only prompt leaves the placeholder, and the kept-file notice stays with the
    // same text.
    page->model().setSelectedID(Listed::first(page->model().prompts()).id);
    page->deleteButton()->click();
    settle();
    EXPECT_TRUE(page->showsPlaceholder());
    EXPECT_TRUE(page->unreadableNotice()->isVisible());
    EXPECT_EQ(page->unreadableNotice()->text(), said);

    // What was kept can still be cleared; then nothing more is said, and the file is gone.
    view->setRoute(SettingsView::Route::root);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->findChild<PageTransition *>(); }, 5000));
    SettingsButton *clear = view->historySection()->clearButton();
    EXPECT_TRUE(clear->isEnabled()) << "the kept prompts cannot be cleared";
    bed.confirmAnswer = true;
    clear->click();
    showRecentPrompts(*view);
    EXPECT_FALSE(view->recentPromptsView()->unreadableNotice()->isVisible());
    EXPECT_FALSE(QFileInfo::exists(kept));
}

TEST_F(SettingsViewTest, AFullHistoryThatScrollsTakesDeletionsANewPromptAndClearing)
{
    // The history is filled to its limit; one delete then leaves 49 saved, which puts maximumCount
    // at 50.
    for (int i = 1; i <= RecentPromptStore::maximumCount; ++i)
        bed.recentPrompts->add(QStringLiteral("# Prompt %1\nbody").arg(i));
    auto view = open();
    view->setRoute(SettingsView::Route::recentPrompts);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->findChild<PageTransition *>(); }, 5000));
    RecentPromptsView *page = view->recentPromptsView();
    QListWidget *list = page->list();
    ASSERT_TRUE(list->verticalScrollBar()->isVisible()) << "the list does not scroll";
    // Reads a fresh store over the same file, so each count here is what reached the disk.
    const auto saved = [&] { return RecentPromptStore(bed.recentPrompts->filePath()).prompts(); };
    // Every row has its entry, as tall as the entry's lines.
    const auto rowsFit = [&] {
        ASSERT_EQ(list->count(), bed.recentPrompts->prompts().size());
        for (int i = 0; i < list->count(); ++i) {
            QWidget *row = list->itemWidget(list->item(i));
            ASSERT_TRUE(row) << "row " << i;
            EXPECT_EQ(list->item(i)->sizeHint().height(), row->heightForWidth(list->viewport()->width()) + 4) << "row " << i;
        }
    };

    page->deleteButton()->click();
    EXPECT_EQ(saved().size(), 49);
    // Space on the focused Delete button deletes as a click does: 49 becomes 48.
    page->deleteButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page->deleteButton(), Qt::Key_Space);
    EXPECT_EQ(saved().size(), 48);
    settle();
    rowsFit();
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());

    // A recording finishes while the page is open.
    bed.recentPrompts->add(QStringLiteral("# Newest\nbody"));
    ASSERT_EQ(saved().size(), 49);
    EXPECT_EQ(saved().first().title, QStringLiteral("Newest"));
    settle();
    rowsFit();

    // Clearing empties the file and the list and brings the placeholder back.
    bed.recentPrompts->clear();
    settle();
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_TRUE(page->showsPlaceholder());
    EXPECT_EQ(list->count(), 0);
}

// The notice stands under the title, outside the page: in view however far the page is scrolled,
// and no row moves under the pointer as it comes and goes, even on a page too short to scroll.
TEST_F(SettingsViewTest, ASettingsSaveThatFailsIsNoticedInViewWithoutMovingTheRows)
{
    struct Case
    {
        const char *name;
        int height;
        bool scrolledToTheEnd;
    };
    // Three cases: scrolled to the bottom flipping the crash-report switch, at the top flipping
    // the output mode, and a 1600-pixel window in which the page does not scroll.
    for (const Case &c : {Case{"scrolled to the end, flipping the crash reports", 720, true},
                          Case{"at the top, flipping the output mode", 720, false},
                          Case{"a page that fits the window", 1600, false}}) {
        SCOPED_TRACE(c.name);
        auto view = open();
        view->resize(SettingsView::kWidth, c.height);
        settle();
        QScrollBar *bar = view->scrollArea()->verticalScrollBar();
        // The page scrolls exactly when the height is 720.
        ASSERT_EQ(bar->maximum() > 0, c.height == 720);
        bar->setValue(c.scrolledToTheEnd ? bar->maximum() : 0);
        // Found by its object name; it must sit outside the scroll area and start hidden.
        auto *notice = view->findChild<QLabel *>(QStringLiteral("settingsSaveProblem"));
        ASSERT_TRUE(notice);
        EXPECT_FALSE(notice->isVisible());
        EXPECT_FALSE(view->scrollArea()->isAncestorOf(notice)) << "on the scrolling page";

        // A setting flipped while no file can be written, then flipped back once one can.
        QWidget *control = c.scrolledToTheEnd ? static_cast<QWidget *>(view->appBehaviorSection()->crashReportsSwitch())
                                              : static_cast<QWidget *>(view->outputModeSection()->picker());
        const QPoint at = control->mapTo(view.get(), QPoint());
        // Clicks the centre of the given segment on the mode picker, or the centre of the switch,
        // where each click toggles and the segment number is ignored.
        const auto flip = [&](int segment) {
            auto *modes = qobject_cast<SegmentedControl *>(control);
            QTest::mouseClick(control, Qt::LeftButton, {}, modes ? modes->segmentRect(segment).center() : control->rect().center());
            settle();
        };
        {
            // While the limit is in force, a save fails with "File too large", as on a full disk.
            // It ends with the scope, so the flip back can save again.
            FileSizeLimit nothingFits(0); // as a full disk does
            flip(1);
        }
        ASSERT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->text(), QStringLiteral("Your settings could not be saved in %1 (File too large). Lumko tries again with your "
                                                 "next change and when it quits.")
                                      .arg(QFileInfo(bed.defaults->filePath()).absolutePath()));
        // The control must stay where it was in window coordinates, and the notice must lie inside
        // the window above the scroll area.
        EXPECT_EQ(control->mapTo(view.get(), QPoint()), at) << "the row moved under the pointer";
        const QRect shown(notice->mapTo(view.get(), QPoint()), notice->size());
        EXPECT_TRUE(view->rect().contains(shown));
        EXPECT_LE(shown.bottom(), view->scrollArea()->geometry().top()) << "not above the page";
        if (c.scrolledToTheEnd)
            Screenshot::save(view.get(), QStringLiteral("settings-save-failed"));

        // Flipping back saves, the notice hides, and the control still has not moved.
        flip(0);
        EXPECT_FALSE(notice->isVisible());
        EXPECT_EQ(control->mapTo(view.get(), QPoint()), at) << "the row moved as the notice went";
    }
}

// As the user meets it: the settings folder read-only, the notice says so in a sentence.
TEST_F(SettingsViewTest, TheSaveNoticeNamesTheFolderAndTheSystemsReason)
{
    const QString folder = QFileInfo(bed.defaults->filePath()).absolutePath();
    // A folder under the home folder is shown with "~". "/srv/lumko" stays as it is, and homePath
    // + "-other" keeps its full path: sharing the home path as a prefix alone does not make "~".
    EXPECT_EQ(SettingsSaveNotice::text(QDir::homePath() + QStringLiteral("/.config/Lumko/settings.json"), QStringLiteral("Read-only file system")),
              QStringLiteral("Your settings could not be saved in ~/.config/Lumko (Read-only file system). Lumko tries again with your next "
                             "change and when it quits."));
    EXPECT_EQ(SettingsSaveNotice::folderName(QStringLiteral("/srv/lumko/settings.json")), QStringLiteral("/srv/lumko"));
    EXPECT_EQ(SettingsSaveNotice::folderName(QDir::homePath() + QStringLiteral("-other/settings.json")), QDir::homePath() + QStringLiteral("-other"));

    // Written once so that the settings file exists before its folder is mounted read-only.
    bed.defaults->setValue(PreferencesStore::defaultOutputModeKey, QStringLiteral("instruct")); // the file exists
    auto view = open();
    auto *notice = view->findChild<SettingsSaveNotice *>();
    {
        // The mount lasts for this scope. Without the right to mount, the test is skipped.
        ReadOnlyMount readOnly(folder);
        if (!readOnly.isMounted())
            GTEST_SKIP() << "no right to mount here";
        view->appBehaviorSection()->crashReportsSwitch()->click();
        settle();
    }
    ASSERT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("Your settings could not be saved in %1 (Read-only file system). Lumko tries again with "
                                             "your next change and when it quits.")
                                  .arg(folder));
    // It stays on Recent Prompts, where the settings are still unsaved.
    view->setRoute(SettingsView::Route::recentPrompts);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->findChild<PageTransition *>(); }, 5000));
    EXPECT_TRUE(notice->isVisible());
    Screenshot::save(view.get(), QStringLiteral("settings-save-failed-recent-prompts"));
}

// Settings that could not be read at start are said under the title for the whole run, above
// the save notice: why, that Lumko started from its defaults, and where the old file went.
TEST_F(SettingsViewTest, SettingsThatCouldNotBeReadAreSaidUnderTheTitle)
{
    const QString path = bed.dir.filePath(QStringLiteral("unread/settings.json"));
    // Each case prepares the path and gives the expected text, or empty text when the file reads.
    // "%1" and "%2" are filled with replace() rather than QString::arg, because arg fills the
    // lowest marker present, which would put the file's path in the lone "%2" of the JSON case.
    const struct
    {
        const char *name;
        std::function<void()> make;
        QString text; // "%1": the file, "%2": where it was kept
    } cases[] = {
        {"read", [&] { ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath())); }, {}},
        {"broken JSON",
         [&] {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("{ not json");
         },
         QStringLiteral("Your saved settings could not be read (malformed JSON at offset 3: unterminated object). Lumko started from its "
                        "defaults; the old file was kept as %2.")},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); },
         QStringLiteral("Your saved settings could not be read (not a plain file: %1). Lumko started from its defaults.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder.
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        c.make();
        // The view is built over its own UserDefaults on this path instead of the bed's.
        UserDefaults defaults(path);
        auto services = bed.services();
        services.defaults = &defaults;
        SettingsView view(services);
        view.resize(SettingsView::kWidth, 720);
        view.show();
        settle();
        UnreadSettingsNotice *notice = view.unreadSettingsNotice();
        ASSERT_TRUE(notice);
        // The "read" case has a folder but no file, and the notice stays hidden.
        if (c.text.isEmpty()) {
            EXPECT_FALSE(notice->isVisible());
            continue;
        }
        // The kept copy is looked for next to the file as "settings.json.unreadable-*". keptAs
        // stays empty when there is none, as in the folder case.
        const QStringList kept = QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files);
        const QString keptAs = kept.isEmpty() ? QString() : QFileInfo(path).absolutePath() + QLatin1Char('/') + kept.first();
        ASSERT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->text(), QString(c.text).replace(QLatin1String("%1"), path).replace(QLatin1String("%2"), keptAs));
        auto *label = notice->findChild<QLabel *>(QStringLiteral("unreadSettingsReason"));
        ASSERT_TRUE(label);
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "lines cut off";
        EXPECT_FALSE(view.scrollArea()->isAncestorOf(notice)) << "on the scrolling page";
        EXPECT_LE(notice->geometry().bottom(), view.scrollArea()->geometry().top()) << "not above the page";
        Screenshot::save(&view, QStringLiteral("settings-unread-") + QString::fromLatin1(c.name).replace(u' ', u'-'));

        // A change that cannot be saved either (no file can be written where a folder is) is said
        // below it; both stay on Recent Prompts.
        defaults.setValue(PreferencesStore::defaultOutputModeKey, QStringLiteral("explain"));
        settle();
        auto *saveNotice = view.findChild<SettingsSaveNotice *>();
        EXPECT_EQ(saveNotice->isVisible(), QFileInfo(path).isDir());
        if (saveNotice->isVisible()) {
            EXPECT_LE(notice->geometry().bottom(), saveNotice->geometry().top());
            Screenshot::save(&view, QStringLiteral("settings-unread-and-unsaved"));
        }
        // Both notices stay on Recent Prompts, still above the subpage.
        view.setRoute(SettingsView::Route::recentPrompts);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.findChild<PageTransition *>(); }, 5000));
        EXPECT_TRUE(notice->isVisible());
        EXPECT_LE(notice->geometry().bottom(), view.subpage()->geometry().top());
    }
}

TEST_F(SettingsViewTest, TheKeyFieldStaysPutWhateverThePillSays)
{
    bed.storeKey(QStringLiteral("sk-stored-key"));
    auto view = open();
    APIAuthSection *section = view->apiAuthSection();
    // Climbs from the field to the SettingsRow that holds it.
    QWidget *row = section->keyField()->parentWidget();
    while (row && !qobject_cast<SettingsRow *>(row))
        row = row->parentWidget();
    ASSERT_TRUE(row);
    // In the first pass, value_or compares each value with itself; each later pass compares the
    // field's position and the row's height with the previous pill state's, through verified,
    // unverified, checking, invalid and verified again.
    std::optional<QPoint> fieldAt;
    std::optional<int> rowHeight;
    for (const auto kind : {SettingsStatusPill::Kind::verified, SettingsStatusPill::Kind::unverified, SettingsStatusPill::Kind::checking,
                            SettingsStatusPill::Kind::invalid, SettingsStatusPill::Kind::verified}) {
        SCOPED_TRACE(SettingsStatusPill::title(kind).toStdString());
        section->statusPill()->setKind(kind);
        settle();
        const QPoint at = section->keyField()->mapTo(view.get(), QPoint());
        EXPECT_EQ(at, fieldAt.value_or(at));
        EXPECT_EQ(row->height(), rowHeight.value_or(row->height()));
        fieldAt = at;
        rowHeight = row->height();
        // The pill's capsule must end within the pill's own width.
        const QRectF capsule = section->statusPill()->capsuleRect();
        EXPECT_LE(capsule.right(), section->statusPill()->width()) << "the capsule fits its slot";
    }
}

TEST_F(SettingsViewTest, LeavingForRecentPromptsDropsAnUncommittedKeyEdit)
{
    bed.storeKey(QStringLiteral("sk-stored-key"));
    auto view = open();
    // The window is active first, so that focus leaving the field behaves as in real use.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QLineEdit *field = view->apiAuthSection()->keyField();
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("sk-half-typed"));
    SettingsNavigationRow *row = view->historySection()->recentPromptsRow();
    // A mouse click on the row takes the focus away from the half-typed key; no check runs and the
    // keyring still holds the old key.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->route() == SettingsView::Route::recentPrompts; }, 2000));
    settle();
    EXPECT_EQ(bed.keyChecks, 0) << "the edit was committed";
    EXPECT_EQ(Listed::first(bed.secrets.items), QByteArray("sk-stored-key"));

    // Back on the rebuilt root page, the field shows the stored key, masked again.
    QTest::keyClick(view->subpage(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->route() == SettingsView::Route::root; }, 2000));
    settle();
    EXPECT_EQ(view->apiAuthSection()->keyField()->text(), QStringLiteral("sk-stored-key"));
    EXPECT_EQ(view->apiAuthSection()->keyField()->echoMode(), QLineEdit::Password);
}

TEST_F(SettingsViewTest, RecentPromptsReadWellAndReturnToTheSettingsWhereTheyWere)
{
    bed.recentPrompts->add(QStringLiteral("# Short one\nbody"));
    // One title line repeated eight times, long enough to need eliding.
    bed.recentPrompts->add(QString(QStringLiteral("A very long title that goes on and on ")).repeated(8) + QStringLiteral("\nbody"));
    auto view = open();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    SettingsNavigationRow *row = view->historySection()->recentPromptsRow();
    view->scrollArea()->ensureWidgetVisible(row);
    // The scroll position with the row in view, which must come back after returning.
    const int position = view->scrollArea()->verticalScrollBar()->value();
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_EQ(view->route(), SettingsView::Route::recentPrompts);
    // Nothing scrolls sideways, not even while the page slides in.
    const auto noSidewaysBars = [&] {
        for (auto *area : view->subpage()->findChildren<QAbstractScrollArea *>())
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << area->metaObject()->className();
    };
    noSidewaysBars();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->findChild<PageTransition *>(); }, 5000));
    noSidewaysBars();
    RecentPromptsView *page = view->recentPromptsView();

    // The age under each title is light on the dark list.
    for (int i = 0; i < page->list()->count(); ++i) {
        QWidget *entry = page->list()->itemWidget(page->list()->item(i));
        // The age is taken as the row's first QLabel child. Its brightest gray value over the list
        // must lie between 110 and 180.
        QLabel *age = entry->findChild<QLabel *>();
        ASSERT_TRUE(age);
        const QImage picture = page->grab(QRect(age->mapTo(page, QPoint()), age->size())).toImage();
        int brightest = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                brightest = qMax(brightest, qGray(picture.pixel(x, y)));
        // White at 0.55 over the list: neither near-black nor as bright as the title above it.
        EXPECT_GT(brightest, 110) << "age " << age->text().toStdString() << " is drawn too dark";
        EXPECT_LT(brightest, 180) << "age " << age->text().toStdString() << " is drawn as bright as a title";
    }

    // A long title: two whole lines, the second ending in an ellipsis.
    auto *title = page->findChild<ElidedText *>(QStringLiteral("detailTitle"));
    ASSERT_TRUE(title);
    // It takes the width beside the buttons: they stand 8 apart at the pane's right edge.
    EXPECT_EQ(page->deleteButton()->x() - page->copyButton()->geometry().right() - 1, 8);
    EXPECT_EQ(page->copyButton()->x() - title->geometry().right() - 1, 8);
    // Exactly two lines. U+2069 closes the title's isolation and is removed before checking that
    // the second line ends in an ellipsis.
    const QStringList lines = title->visibleLines(title->width());
    ASSERT_EQ(lines.size(), 2);
    // The title is isolated from the text around it; the closing mark after the ellipsis is invisible.
    EXPECT_TRUE(QString(lines.last()).remove(QChar(0x2069)).endsWith(QChar(0x2026)));
    EXPECT_GE(title->height(), title->heightForWidth(title->width())) << "lines cut through";
    Screenshot::save(view.get(), QStringLiteral("settings-recent-prompts-long-title"));

    // The back chevron brightens on a faint disc under the pointer.
    QWidget *back = view->subpage()->findChild<QWidget *>(QStringLiteral("backButton"));
    // Returns the highest gray value in a picture of the back button.
    const auto brightest = [&] {
        const QImage picture = back->grab().toImage();
        int value = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                value = qMax(value, qGray(picture.pixel(x, y)));
        return value;
    };
    const int away = brightest();
    const QImage awayPicture = back->grab().toImage();
    // An enter event sent straight to the button stands in for the pointer arriving. The brightest
    // pixel must then rise above 220 from below 160, and the pixel at x = 2 mid-height must
    // brighten, showing the disc.
    QEnterEvent enter(QPointF(back->rect().center()), back->mapToGlobal(QPointF(back->rect().center())),
                      back->mapToGlobal(QPointF(back->rect().center())));
    QApplication::sendEvent(back, &enter);
    const QImage overPicture = back->grab().toImage();
    EXPECT_GT(brightest(), 220);
    EXPECT_LT(away, 160);
    EXPECT_GT(qGray(overPicture.pixel(2, overPicture.height() / 2)), qGray(awayPicture.pixel(2, awayPicture.height() / 2)))
        << "no disc behind the chevron";
    Screenshot::save(view.get(), QStringLiteral("settings-recent-prompts-back-hovered"));

    // Its tooltip is dark like the window.
    QToolTip::showText(back->mapToGlobal(back->rect().bottomLeft()), back->toolTip(), back);
    QWidget *tip = nullptr;
    // Polls the top-level widgets for a visible QTipLabel, Qt's tooltip window, for up to 2 s.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = w;
        return tip != nullptr;
    }, 2000));
    const QImage tipPicture = tip->grab().toImage();
    // The top-centre pixel must have a gray value below 80.
    EXPECT_LT(qGray(tipPicture.pixel(tipPicture.width() / 2, 2)), 80) << "a light tooltip";
    Screenshot::save(tip, QStringLiteral("settings-back-tooltip"));
    QToolTip::hideText();

    // Back: the settings open where they were left.
    QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->route() == SettingsView::Route::root; }, 2000));
    settle();
    EXPECT_EQ(view->scrollArea()->verticalScrollBar()->value(), position);
}

TEST_F(SettingsViewTest, TheKeyFieldTriesAKeyWithoutAVerdictAgainWheneverItLosesTheKeyboard)
{
    // Run once with a refusal and once with no verdict, each starting from an empty keyring and a
    // check count of zero.
    for (const KeyValidationResult verdict : {KeyValidationResult::invalid, KeyValidationResult::unknown}) {
        SCOPED_TRACE(verdict == KeyValidationResult::invalid ? "refused" : "no verdict");
        bed.secrets.items.clear();
        bed.keyChecks = 0;
        bed.keyVerdict = verdict;
        auto view = open();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        APIAuthSection *section = view->apiAuthSection();
        QLineEdit *field = section->keyField();
        // Waits until the field's model leaves the checking state.
        const auto done = [&] { return QTest::qWaitFor([&] { return section->model().state() != APIKeyFieldModel::State::checking; }, 5000); };
        // A Tab focus reason makes QLineEdit select its whole text, so typing replaces what is
        // there.
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, QStringLiteral("sk-new-key"));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(done());
        EXPECT_EQ(bed.keyChecks, 1);

        // Away from the field with nothing typed since: the key is tried again, each time.
        for (const int checks : {2, 3}) {
            field->setFocus(Qt::TabFocusReason);
            QTest::keyClick(field, Qt::Key_Tab);
            ASSERT_TRUE(done());
            EXPECT_EQ(bed.keyChecks, checks);
        }
    }

    // A verified key is not sent again; Return and then Tab while a check runs send it once.
    bed.keyChecks = 0;
    bed.storeKey(QStringLiteral("sk-stored-key"));
    // The answer stays pending until resolved, and every call to the validator is counted.
    auto answer = std::make_shared<Deferred<KeyValidationResult>>(KeyValidationResult::unknown);
    auto services = bed.services();
    services.validateKey = [this, answer](QString) -> QCoro::Task<KeyValidationResult> {
        ++bed.keyChecks;
        const KeyValidationResult verdict = co_await *answer;
        co_return verdict;
    };
    SettingsView view(services);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QLineEdit *field = view.apiAuthSection()->keyField();
    // Waits for the field to accept input before the keyboard is used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->isEnabled(); }, 5000));
    field->setFocus(Qt::TabFocusReason);
    // Leaving a verified key with no edit sends no check.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(bed.keyChecks, 0);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, QStringLiteral("sk-other-key"));
    // Return starts a check and Tab follows while it is still pending; the count stays at 1.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(bed.keyChecks, 1);
    // Once the answer is valid, the model reaches verified and the keyring has no pending write.
    answer->resolve(KeyValidationResult::valid);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view.apiAuthSection()->model().state() == APIKeyFieldModel::State::verified && bed.secrets.pending == 0; }, 5000));
}

TEST_F(SettingsViewTest, TheEyeStandsEightFromTheKeyField)
{
    auto view = open();
    QLineEdit *field = view->apiAuthSection()->keyField();
    auto *eye = view->apiAuthSection()->findChild<SymbolButton *>(QStringLiteral("revealButton"));
    ASSERT_TRUE(eye);
    for (int round = 0; round < 2; ++round) {
        // The glyph is centred in the eye, so its left edge is x + (width − glyph width) / 2; for
        // example, an eye at 500 that is 28 wide with a 16-wide glyph puts the glyph at 506. That
        // edge must be 8 ± 0.5 from the field's right edge, and the glyph's right edge 12 from the
        // parent's right.
        const qreal glyphLeft = eye->x() + (eye->width() - SystemSymbol::size(eye->symbol(), 12).width()) / 2;
        EXPECT_NEAR(glyphLeft - (field->x() + field->width()), 8, 0.5) << (round ? "shown" : "hidden");
        const qreal glyphRight = eye->x() + (eye->width() + SystemSymbol::size(eye->symbol(), 12).width()) / 2;
        EXPECT_NEAR(eye->parentWidget()->width() - glyphRight, 12, 0.5);
        // The click switches the eye's symbol, so the second round checks the "shown" glyph.
        eye->click();
        settle();
    }
}

TEST_F(SettingsViewTest, ReturningFromRecentPromptsShowsTheKnownKeyFromTheFirstFrame)
{
    bed.storeKey(QStringLiteral("sk-stored-key"));
    auto view = open();
    // Waits until the stored key is on screen before leaving the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->apiAuthSection()->keyField()->text() == QStringLiteral("sk-stored-key"); }, 5000));
    view->setRoute(SettingsView::Route::recentPrompts);
    // A different key is stored while the view is on Recent Prompts, and the route goes straight
    // back to the root page.
    bed.storeKey(QStringLiteral("sk-stored-elsewhere")); // the setup window, meanwhile
    view->setRoute(SettingsView::Route::root);

    // Before the keyring has answered: what the page knew.
    APIAuthSection *section = view->apiAuthSection();
    // The rebuilt section at once shows the key it last knew, masked and verified, with its
    // controls enabled.
    EXPECT_EQ(section->keyField()->text(), QStringLiteral("sk-stored-key"));
    EXPECT_EQ(section->keyField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(section->statusPill()->kind(), SettingsStatusPill::Kind::verified);
    EXPECT_TRUE(section->revalidateButton()->isEnabled());
    EXPECT_TRUE(section->keyField()->isEnabled());

    // The keyring is still read: a key stored meanwhile shows once it answers.
    EXPECT_TRUE(QTest::qWaitFor([&] { return section->keyField()->text() == QStringLiteral("sk-stored-elsewhere"); }, 5000));
    EXPECT_EQ(section->statusPill()->kind(), SettingsStatusPill::Kind::verified);
    EXPECT_EQ(bed.keyChecks, 0);
}
