// The settings window on the real desktop (window manager, real clicks, keys and wheel through
// xdotool): the page and the keyboard come back where they were after Recent Prompts, Escape
// closes what is open over the window before the window, the wheel over the microphone picker
// scrolls the page, the save notice, the notice of unread settings, the notice of an unread
// history and what the key row says of the keyring read whole at twice the scale, the line that
// the history could not be saved reads whole when it comes while Recent Prompts is open, and a
// confirmation is a plain dialog that blocks its own window only, answered from the keyboard.
#include "settings/APIAuthSection.h"
#include "settings/AppBehaviorSection.h"
#include "settings/CaptureSection.h"
#include "settings/ConfirmationDialog.h"
#include "settings/HistorySection.h"
#include "settings/MicrophonePicker.h"
#include "settings/PageTransition.h"
#include "settings/RecentPromptsView.h"
#include "settings/SettingsNavigationRow.h"
#include "settings/SettingsSaveNotice.h"
#include "settings/SettingsSubpage.h"
#include "settings/SettingsView.h"
#include "widgets/WarningNotice.h"
#include "support/ChildTestRun.h"
#include "support/DesktopApplication.h"
#include "support/DisplayWait.h"
#include "support/FileSizeLimit.h"
#include "support/ScaledRun.h"
#include "support/Screenshot.h"
#include "support/SettingsTestBed.h"
#include "support/WrappedLines.h"
#include "widgets/BalancedLabel.h"
#include "widgets/ElidedText.h"
#include "widgets/LongPlainTextView.h"
#include "widgets/TextLabel.h"
#include "widgets/UnreadSettingsNotice.h"
#include "widgets/WindowPlacement.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {
bool settled(SettingsView &view, SettingsView::Route route)
{
    return QTest::qWaitFor([&] { return view.route() == route && !view.findChild<PageTransition *>(); }, 10000);
}

// Where the page is scrolled to once what the display and the window still had pending (a focus
// change, a layout: either could scroll it) is handled.
int scrollPosition(SettingsView &view)
{
    DisplayWait::drain();
    return view.scrollArea()->verticalScrollBar()->value();
}

bool pointerAt(const QPoint &at, const QString &button)
{
    return DesktopApplication::run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                                               QStringLiteral("click"), button})
        .has_value();
}

// The settings window at its size, shown, framed and given the keyboard by the window manager.
void openOnTheDesktop(SettingsView &view)
{
    ASSERT_NO_FATAL_FAILURE(showActive(view));
    ASSERT_TRUE(DesktopApplication::waitUntilFramedAndActive(QString::number(view.winId())));
}

// Scrolls the root page until `widget` is in view, once the page is laid out.
void bringIntoView(SettingsView &view, QWidget *widget)
{
    ASSERT_TRUE(QTest::qWaitFor([&] {
        view.scrollArea()->ensureWidgetVisible(widget);
        return view.scrollArea()->viewport()->rect().contains(
            QRect(widget->mapTo(view.scrollArea()->viewport(), QPoint()), widget->size()));
    }, 10000));
    DisplayWait::drain();
}

// Opens something over the window with `open`, presses Escape once `isOpen` holds, and waits
// until it no longer does; the window stays. The key is sent from a timer, which runs inside
// whichever loop is running then (a context menu runs its own until it closes).
void escapeCloses(SettingsView &view, const std::function<bool()> &open, const std::function<bool()> &isOpen, const char *what)
{
    SCOPED_TRACE(what);
    bool escaped = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (escaped || !isOpen())
            return;
        DisplayWait::drain();
        escaped = true;
        EXPECT_TRUE(DesktopApplication::key(QStringLiteral("Escape")));
    });
    watch.start(20);
    ASSERT_TRUE(open());
    EXPECT_TRUE(QTest::qWaitFor([&] { return escaped && !isOpen(); }, 10000)) << (escaped ? "Escape left it open" : "it did not open");
    watch.stop();
    DisplayWait::drain();
    EXPECT_TRUE(view.isVisible()) << "Escape closed the window too";
    if (!view.isVisible()) // so that the next case shows its own outcome
        openOnTheDesktop(view);
}

bool menuOpen() { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }

class SettingsWindowDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
        bed.recentPrompts->add(QStringLiteral("# A prompt\nbody"));
    }

    SettingsTestBed bed;
};
} // namespace

TEST_F(SettingsWindowDesktopTest, ReturningFromRecentPromptsFindsThePageAndTheKeyboardWhereTheyWere)
{
    SettingsView view(bed.services());
    ASSERT_NO_FATAL_FAILURE(openOnTheDesktop(view));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SettingsNavigationRow *row = view.historySection()->recentPromptsRow();
        ASSERT_NO_FATAL_FAILURE(bringIntoView(view, row));
        // Further down than the row needs, as a user may have scrolled.
        view.scrollArea()->verticalScrollBar()->setValue(view.scrollArea()->verticalScrollBar()->value() + 60);
        const int position = scrollPosition(view);
        ASSERT_GT(position, 0);
        ASSERT_TRUE(DesktopApplication::clickOn(*row));
        ASSERT_TRUE(settled(view, SettingsView::Route::recentPrompts));
        ASSERT_TRUE(DesktopApplication::clickOn(*view.subpage()->findChild<QWidget *>(QStringLiteral("backButton"))));
        ASSERT_TRUE(settled(view, SettingsView::Route::root));
        EXPECT_EQ(scrollPosition(view), position);
        EXPECT_EQ(QApplication::focusWidget(), view.historySection()->recentPromptsRow());
        view.scrollArea()->verticalScrollBar()->setValue(0); // the next round scrolls to the row itself
    }

    // From the keyboard: Tab down to the row (the page scrolls along), Space, then Escape.
    SettingsNavigationRow *row = view.historySection()->recentPromptsRow();
    for (int i = 0; i < 40 && !row->hasFocus(); ++i) {
        QWidget *before = QApplication::focusWidget();
        ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Tab")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, 5000));
    }
    ASSERT_TRUE(row->hasFocus());
    const int position = scrollPosition(view);
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("space")));
    ASSERT_TRUE(settled(view, SettingsView::Route::recentPrompts));
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Escape")));
    ASSERT_TRUE(settled(view, SettingsView::Route::root));
    EXPECT_EQ(scrollPosition(view), position);
    row = view.historySection()->recentPromptsRow();
    EXPECT_EQ(QApplication::focusWidget(), row);
    // A keystroke goes to the row, the key field stays as it was.
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("x")));
    DisplayWait::drain();
    EXPECT_EQ(QApplication::focusWidget(), row);
    EXPECT_EQ(bed.keyChecks, 0);
}

TEST_F(SettingsWindowDesktopTest, EscapeClosesWhatIsOpenOverTheWindowBeforeTheWindow)
{
    SettingsView view(bed.services());
    ASSERT_NO_FATAL_FAILURE(openOnTheDesktop(view));
    MicrophonePicker *picker = view.captureSection()->microphonePicker();
    ASSERT_NO_FATAL_FAILURE(bringIntoView(view, picker));
    const QString microphone = bed.preferences->microphoneDeviceID();
    const auto listOpen = [&] { return picker->view()->isVisible(); };

    // The microphone list, however it was opened (Space as a focused drop-down opens on Linux desktops).
    escapeCloses(view, [&] { return pointerAt(picker->mapToGlobal(picker->rect().center()), QStringLiteral("1")); }, listOpen,
                 "the list opened by a click");
    for (const char *keys : {"Return", "alt+Down", "space"}) {
        picker->setFocus(Qt::TabFocusReason);
        DisplayWait::drain();
        escapeCloses(view, [&] { return DesktopApplication::key(QString::fromLatin1(keys)); }, listOpen, keys);
        EXPECT_EQ(QApplication::focusWidget(), picker) << keys;
    }
    EXPECT_EQ(bed.preferences->microphoneDeviceID(), microphone);

    // A context menu (the scroll bar's), and a tooltip.
    QScrollBar *bar = view.scrollArea()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    escapeCloses(view, [&] { return pointerAt(bar->mapToGlobal(bar->rect().center()), QStringLiteral("3")); }, menuOpen,
                 "the scroll bar's menu");
    const auto tooltipOver = [](QWidget *widget) {
        return [widget] {
            QToolTip::showText(widget->mapToGlobal(widget->rect().bottomLeft()), QStringLiteral("A tip"), widget);
            return true;
        };
    };
    escapeCloses(view, tooltipOver(picker), [] { return QToolTip::isVisible(); }, "a tooltip");

    // On Recent Prompts, the same; then Escape goes back, and closes the window from the root page.
    view.setRoute(SettingsView::Route::recentPrompts);
    ASSERT_TRUE(settled(view, SettingsView::Route::recentPrompts));
    LongPlainTextView *text = view.recentPromptsView()->promptText();
    escapeCloses(view, [&] { return pointerAt(text->mapToGlobal(text->rect().center()), QStringLiteral("3")); }, menuOpen,
                 "the prompt text's menu");
    escapeCloses(view, tooltipOver(view.subpage()->findChild<QWidget *>(QStringLiteral("backButton"))), [] { return QToolTip::isVisible(); },
                 "the back chevron's tooltip");
    EXPECT_EQ(view.route(), SettingsView::Route::recentPrompts);
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Escape")));
    ASSERT_TRUE(settled(view, SettingsView::Route::root));
    EXPECT_TRUE(view.isVisible());
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Escape")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isVisible(); }, 10000)) << "Escape on the root page";
}

TEST_F(SettingsWindowDesktopTest, TheWheelOverTheMicrophonePickerScrollsThePage)
{
    SettingsView view(bed.services());
    ASSERT_NO_FATAL_FAILURE(openOnTheDesktop(view));
    MicrophonePicker *picker = view.captureSection()->microphonePicker();
    ASSERT_NO_FATAL_FAILURE(bringIntoView(view, picker));
    const QString before = picker->currentText();
    const int position = scrollPosition(view);
    ASSERT_TRUE(pointerAt(picker->mapToGlobal(picker->rect().center()), QStringLiteral("5")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return scrollPosition(view) > position; }, 10000)) << "the page did not scroll";
    EXPECT_EQ(picker->currentText(), before);
    EXPECT_FALSE(bed.defaults->contains(PreferencesStore::microphoneDeviceIDKey)) << "the wheel chose a microphone";
}

// At QT_SCALE_FACTOR=2 the settings window gets what the 1440 by 900 screen leaves (720 by 450
// logical pixels, less the frame), as the application sizes it; the notice that the settings could
// not be saved in a folder with a long path reads whole there, inside the window. Runs in a child
// process started with the factor.
TEST_F(SettingsWindowDesktopTest, TheSaveNoticeReadsWholeAtTwiceTheScaleWithALongFolder)
{
    if (!qEnvironmentVariableIsSet("LUMKO_SCALED")) {
        EXPECT_EQ(ChildTestRun::run(QStringLiteral("SettingsWindowDesktopTest.TheSaveNoticeReadsWholeAtTwiceTheScaleWithALongFolder"),
                                    {{QStringLiteral("LUMKO_SCALED"), QStringLiteral("1")}, {QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")}}),
                  0)
            << "the scaled run failed";
        return;
    }
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    const QString folder = bed.dir.filePath(QStringLiteral("home/a-user-with-a-rather-long-name/.config/an_application_folder_name_with_no_spaces_in_it/Lumko"));
    UserDefaults defaults(folder + QStringLiteral("/settings.json"));
    auto services = bed.services();
    services.defaults = &defaults;
    SettingsView view(services);
    const QSize size = WindowPlacement::fittedToScreen(view, QSize(SettingsView::kWidth, 720));
    view.setFixedWidth(size.width());
    view.resize(size);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 10000));
    ASSERT_TRUE(DisplayWait::framed(view));
    QScrollBar *bar = view.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    {
        FileSizeLimit nothingFits(0);
        defaults.setValue(PreferencesStore::defaultOutputModeKey, QStringLiteral("explain"));
    }
    auto *notice = view.findChild<SettingsSaveNotice *>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 10000));
    DisplayWait::drain();
    EXPECT_TRUE(notice->text().contains(QStringLiteral("File too large")));
    EXPECT_TRUE(view.rect().contains(notice->geometry()));
    auto *label = notice->findChild<QLabel *>(QStringLiteral("settingsSaveProblem"));
    ASSERT_TRUE(label);
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "lines cut off";
    EXPECT_LE(label->minimumSizeHint().width(), label->width()) << "a word runs past the notice";
    EXPECT_GT(view.scrollArea()->viewport()->height(), notice->height()) << "the notice leaves no page";
    Screenshot::save(&view, QStringLiteral("settings-save-failed-scale-2"));
}

// A folder in the place of the settings file under a long folder: it is neither read nor written,
// so both notices show, each whole at twice the scale on both screens, and the page keeps room.
TEST_F(SettingsWindowDesktopTest, UnreadAndUnsavedSettingsAreSaidWholeAtTwiceTheScale)
{
    if (!ScaledRun::isChild())
        return ScaledRun::onEachScreen(QStringLiteral("SettingsWindowDesktopTest.UnreadAndUnsavedSettingsAreSaidWholeAtTwiceTheScale"));
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    const QString path = bed.dir.filePath(
        QStringLiteral("home/a-user-with-a-rather-long-name/.config/an_application_folder_name_with_no_spaces_in_it/Lumko/settings.json"));
    ASSERT_TRUE(QDir().mkpath(path));
    UserDefaults defaults(path);
    ASSERT_TRUE(defaults.readProblem());
    auto services = bed.services();
    services.defaults = &defaults;
    SettingsView view(services);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 10000));
    ASSERT_TRUE(DisplayWait::framed(view));
    WindowPlacement::fitToScreen(view, QSize(SettingsView::kWidth, 720), false); // as the application opens it
    defaults.setValue(PreferencesStore::defaultOutputModeKey, QStringLiteral("explain"));
    ASSERT_TRUE(defaults.saveError());
    auto *saveNotice = view.findChild<SettingsSaveNotice *>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saveNotice->isVisible(); }, 10000));
    DisplayWait::drain();

    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(view.geometry())) << "the window";
    const struct
    {
        const WarningNotice *notice;
        const char *label;
    } notices[] = {{view.unreadSettingsNotice(), "unreadSettingsReason"}, {saveNotice, "settingsSaveProblem"}};
    for (const auto &n : notices) {
        SCOPED_TRACE(n.label);
        ASSERT_TRUE(n.notice->isVisible());
        EXPECT_TRUE(view.rect().contains(n.notice->geometry()));
        auto *label = n.notice->findChild<QLabel *>(QString::fromLatin1(n.label));
        ASSERT_TRUE(label);
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "lines cut off";
        EXPECT_LE(label->minimumSizeHint().width(), label->width()) << "a word runs past the notice";
    }
    EXPECT_LE(view.unreadSettingsNotice()->geometry().bottom(), saveNotice->geometry().top());
    EXPECT_GT(view.scrollArea()->viewport()->height(), saveNotice->height()) << "the notices leave no page";
    Screenshot::save(&view, QStringLiteral("settings-unread-and-unsaved-scale-2-") + ScaledRun::screenName());
}

TEST_F(SettingsWindowDesktopTest, AnUnreadHistoryIsSaidAboveRowsThatStillShowAtTwiceTheScale)
{
    if (!ScaledRun::isChild())
        return ScaledRun::onEachScreen(QStringLiteral("SettingsWindowDesktopTest.AnUnreadHistoryIsSaidAboveRowsThatStillShowAtTwiceTheScale"));
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    // A linked history in a long folder, refused, with the save problem said below the list too.
    const QString path = bed.dir.filePath(
        QStringLiteral("home/a-user-with-a-rather-long-name/.local/share/an_application_folder_name_with_no_spaces/Lumko/recent_prompts.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(QFile::link(bed.dir.filePath(QStringLiteral("elsewhere.json")), path));
    bed.recentPrompts = std::make_unique<RecentPromptStore>(path);
    for (int i = 1; i <= 3; ++i)
        bed.recentPrompts->add(QStringLiteral("# Prompt %1 of this run\nbody").arg(i));
    SettingsView view(bed.services());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 10000));
    ASSERT_TRUE(DisplayWait::framed(view));
    WindowPlacement::fitToScreen(view, QSize(SettingsView::kWidth, 720), false); // as the application opens it
    view.setRoute(SettingsView::Route::recentPrompts);
    ASSERT_TRUE(settled(view, SettingsView::Route::recentPrompts));
    DisplayWait::drain();

    RecentPromptsView *page = view.recentPromptsView();
    WarningNotice *notice = page->unreadableNotice();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(view.geometry())) << "the window";
    EXPECT_TRUE(view.rect().contains(QRect(notice->mapTo(&view, QPoint()), notice->size())));
    auto *label = notice->findChild<QLabel *>(QStringLiteral("unreadableHistoryReason"));
    ASSERT_TRUE(label);
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "lines cut off";
    EXPECT_LE(label->minimumSizeHint().width(), label->width()) << "a word runs past the notice";
    QListWidget *list = page->list();
    ASSERT_EQ(list->count(), 3);
    EXPECT_GE(list->viewport()->height(), list->visualItemRect(list->item(0)).height() * 2) << "the notice leaves no room for the rows";
    const QWidget *title = page->detailTitle();
    EXPECT_GE(page->detailDate()->mapTo(&view, QPoint()).y(), title->mapTo(&view, QPoint(0, title->heightForWidth(title->width()))).y())
        << "the selected prompt's title and date overlap";
    Screenshot::save(&view, QStringLiteral("settings-recent-prompts-unread-scale-2-") + ScaledRun::screenName());
}

// The history's save fails while Recent Prompts is open, with a prompt selected: the line below
// the list that says so gets the height of its lines, and the list and the prompt give way.
TEST_F(SettingsWindowDesktopTest, ASaveProblemThatComesWhileRecentPromptsIsOpenReadsWhole)
{
    for (int i = 1; i <= 20; ++i)
        bed.recentPrompts->add(QStringLiteral("# Prompt %1\nbody").arg(i));
    SettingsView view(bed.services());
    ASSERT_NO_FATAL_FAILURE(openOnTheDesktop(view));
    view.setRoute(SettingsView::Route::recentPrompts);
    ASSERT_TRUE(settled(view, SettingsView::Route::recentPrompts));
    RecentPromptsView *page = view.recentPromptsView();
    page->list()->setCurrentRow(0);
    DisplayWait::drain();
    const int listHeight = page->list()->height();
    {
        FileSizeLimit nothingFits(0);
        bed.recentPrompts->add(QStringLiteral("# One more\nbody"));
    }
    auto *label = view.findChild<QLabel *>(QStringLiteral("historySaveProblem"));
    ASSERT_TRUE(label);
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->isVisible(); }, 5000));
    DisplayWait::drain();
    EXPECT_TRUE(label->text().contains(QStringLiteral("File too large")));
    EXPECT_GE(label->height(), label->QLabel::heightForWidth(label->width())) << "lines cut off";
    EXPECT_LT(page->list()->height(), listHeight) << "the list gave way";
    Screenshot::save(&view, QStringLiteral("settings-recent-prompts-not-saved"));
}

// What the key row says of a keyring that is not there, or did not answer, reads whole under the
// key at twice the scale, with no word left alone.
TEST_F(SettingsWindowDesktopTest, WhatTheKeyRowSaysOfTheKeyringReadsWholeAtTwiceTheScale)
{
    if (!ScaledRun::isChild())
        return ScaledRun::onEachScreen(QStringLiteral("SettingsWindowDesktopTest.WhatTheKeyRowSaysOfTheKeyringReadsWholeAtTwiceTheScale"));
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    for (const auto code : {KeyringErrorCode::unavailable, KeyringErrorCode::timedOut}) {
        SCOPED_TRACE(int(code));
        bed.secrets.failure.reset();
        SettingsView view(bed.services());
        const QSize size = WindowPlacement::fittedToScreen(view, QSize(SettingsView::kWidth, 720));
        view.setFixedWidth(size.width());
        view.resize(size);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 10000));
        // A key the service accepts that the keyring does not take.
        bed.secrets.failure = Error(ErrorDomain::keyring, int(code), QStringLiteral("detail"));
        APIAuthSection *row = view.apiAuthSection();
        QTest::keyClicks(row->keyField(), QStringLiteral("sk-accepted"));
        QTest::keyClick(row->keyField(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return row->problemLabel()->isVisible() && bed.secrets.pending == 0; }, 10000));
        view.scrollArea()->ensureWidgetVisible(row->problemLabel());
        DisplayWait::drain();
        const QLabel *label = row->problemLabel();
        EXPECT_TRUE(label->text().contains(code == KeyringErrorCode::unavailable ? QStringLiteral("No keyring is running")
                                                                                : QStringLiteral("did not answer")))
            << label->text().toStdString();
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "lines cut off";
        EXPECT_LE(label->minimumSizeHint().width(), label->width()) << "a word runs past the row";
        EXPECT_EQ(WrappedLines::loneWords(view), QStringList());
        Screenshot::save(&view, QStringLiteral("settings-key-keyring-%1-scale-2-%2").arg(int(code)).arg(ScaledRun::screenName()));
    }
}

TEST_F(SettingsWindowDesktopTest, AConfirmationHasNoMinimiseOrMaximiseButtonAndReturnConfirms)
{
    SettingsView view(bed.services());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 10000));
    QString allowed;
    QString motif;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = QApplication::activeModalWidget()) && dialog->isActiveWindow(); }, 10000)) {
            ADD_FAILURE() << "no active dialog";
            if (dialog)
                dialog->close();
            return;
        }
        if (!DisplayWait::hasProperty(dialog->winId(), "_NET_WM_ALLOWED_ACTIONS"))
            ADD_FAILURE() << "the window manager never said what the dialog allows";
        const auto property = [&](const QString &name) {
            return DesktopApplication::run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(dialog->winId()), name})
                .value_or(QString());
        };
        allowed = property(QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
        motif = property(QStringLiteral("_MOTIF_WM_HINTS"));
        EXPECT_TRUE(DesktopApplication::key(QStringLiteral("Return")));
    });
    EXPECT_TRUE(ConfirmationDialog::ask(AppBehaviorSection::resetRequest(), &view));

    EXPECT_TRUE(allowed.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << allowed.toStdString();
    EXPECT_FALSE(allowed.contains(QStringLiteral("MAXIMIZE"))) << allowed.toStdString();
    // The decorations asked of the window manager ("flags, functions, decorations, ..."): listed
    // one by one, with neither the minimise (0x20) nor the maximise (0x40) button.
    const QStringList values = motif.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    ASSERT_GE(values.size(), 3) << motif.toStdString();
    bool ok = false;
    const uint flags = values[0].trimmed().toUInt(&ok, 16);
    const uint decorations = values[2].trimmed().toUInt(&ok, 16);
    EXPECT_TRUE(flags & 0x2) << motif.toStdString();
    EXPECT_FALSE(decorations & (0x1 | 0x20 | 0x40)) << motif.toStdString();
}

TEST_F(SettingsWindowDesktopTest, AConfirmationBlocksItsOwnWindowOnlyAndGoesWithIt)
{
    // The settings as the application keeps them: discarded when closed.
    QPointer<SettingsView> view = new SettingsView(bed.services());
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setGeometry(40, 60, SettingsView::kWidth, 600);
    view->show();
    // Another window of Lumko beside it (as the selector, the pill or the setup window would be).
    QWidget other;
    other.setGeometry(900, 300, 300, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, 10000));
    struct PressCount : QObject
    {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            presses += event->type() == QEvent::MouseButtonPress;
            return false;
        }
    } pressesOnOther;
    other.installEventFilter(&pressesOnOther);

    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }, 10000)) {
            ADD_FAILURE() << "no question";
            return;
        }
        EXPECT_TRUE(DesktopApplication::click(other.mapToGlobal(other.rect().center())));
        EXPECT_TRUE(QTest::qWaitFor([&] { return pressesOnOther.presses > 0; }, 10000)) << "the question blocks every window";
        // The settings window goes while its question waits (as at Quit): the question goes with it.
        if (view)
            view->close();
    });
    EXPECT_FALSE(ConfirmationDialog::ask(AppBehaviorSection::resetRequest(), view)) << "nothing was confirmed";
    DisplayWait::drain();
    EXPECT_TRUE(view.isNull());
}
