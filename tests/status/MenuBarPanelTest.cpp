/*
 * Checks the menu bar panel in two layers. First, case tables check the pure helpers: the
 * recording row model, the key-to-command mapping, highlight movement and the paste row's colours.
 * Then a fixture builds a live MenuBarPanelView over an AppStateDriver, a RecentPromptStore in a
 * temporary directory, an UpdaterViewModel and fake compositing and microphone services. The
 * fixture's action callbacks only count calls or log names into its own fields. Each panel test
 * clicks, presses keys or changes the app's state, then reads those fields, the clipboard, the
 * driver's sessions or grabbed images. makePanel is called again whenever the store or updater is
 * replaced, so the new panel is built over the current ones.
 */
#include "app/RecentPromptStore.h"
#include "app/UpdaterViewModel.h"
#include "status/CheckForUpdatesView.h"
#include "status/DarkAppearance.h"
#include "status/MenuBarPanelHeader.h"
#include "status/MenuBarPanelView.h"
#include "status/MenuRow.h"
#include "status/MicrophoneMenu.h"
#include "status/PanelDivider.h"
#include "status/PanelKeyboard.h"
#include "status/PanelSurface.h"
#include "status/PasteLastPromptRow.h"
#include "status/RecordingRowModel.h"
#include "support/AppStateDriver.h"
#include "support/FakeCapturePlatform.h"
#include "support/FakeDesktopCompositing.h"
#include "support/Listed.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/ShownToolTip.h"
#include "support/UpdateFeedServer.h"
#include "widgets/Palette.h"
#include "widgets/TextLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QFile>
#include <QLayout>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QSignalSpy>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {
using Action = RecordingRowModel::Action;

// forState called without a chord argument is expected to show this hint as its trailing hotkey,
// so every case below compares against it.
const QString kHint = RecordingRowModel::hotkeyHint;

// One row per state: only processing greys the row and gives Action::none. Wrapping up and
// auto-stopped still offer Stop. Done and failed fall back to Start, so a new run can begin
// straight from a finished or failed one.
TEST(RecordingRowModel, FollowsTheState)
{
    // Expected model for one state: the row's label, whether it is greyed, and what a click does.
    struct Case
    {
        RecordingState state;
        QString label;
        bool disabled;
        Action action;
    };
    const Case cases[] = {
        {RecordingState::idle(), QStringLiteral("Start Recording"), false, Action::start},
        {RecordingState::recording(), QStringLiteral("Stop Recording"), false, Action::stop},
        {RecordingState::wrappingUp(), QStringLiteral("Stop Recording"), false, Action::stop},
        {RecordingState::autoStopped(), QStringLiteral("Stop Recording"), false, Action::stop},
        {RecordingState::processing(), QStringLiteral("Processing…"), true, Action::none},
        {RecordingState::done(), QStringLiteral("Start Recording"), false, Action::start},
        {RecordingState::failed(RecordingFailureReason::networkOffline), QStringLiteral("Start Recording"), false, Action::start},
    };
    // Each state is checked three ways: with the default hint, with a user chord, and with no
    // chord at all.
    for (const Case &c : cases) {
        const RecordingRowModel model = RecordingRowModel::forState(c.state);
        // The state's name is printed on failure, so a broken case can be told apart from the
        // others.
        EXPECT_EQ(model, (RecordingRowModel{c.label, RowTrailing::hotkey(kHint), c.disabled, c.action})) << c.state.name().toStdString();
        // The chord in use; none when the user cleared it.
        EXPECT_EQ(RecordingRowModel::forState(c.state, QStringLiteral("Ctrl+Alt+K")).trailing,
                  RowTrailing::hotkey(QStringLiteral("Ctrl+Alt+K")));
        // An explicit nullopt means the user cleared the chord, and the row then shows nothing
        // trailing. This differs from omitting the argument, which gives kHint.
        EXPECT_EQ(RecordingRowModel::forState(c.state, std::nullopt).trailing, RowTrailing::none());
    }
}

// Modifiers must match exactly. Ctrl+Shift+Q and plain Q give none, and so does Ctrl+V, whereas
// Ctrl+Meta+V pastes. Keypad Enter counts as Return only with the keypad modifier it really
// carries.
TEST(PanelKeyboard, KeysToCommands)
{
    using Command = PanelKeyboard::Command;
    // Short names keep the table's columns readable.
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Command command;
    };
    const Case cases[] = {
        {Qt::Key_Up, none, Command::previousRow},
        {Qt::Key_Down, none, Command::nextRow},
        {Qt::Key_Return, none, Command::runRow},
        {Qt::Key_Enter, Qt::KeypadModifier, Command::runRow},
        {Qt::Key_Space, none, Command::runRow},
        {Qt::Key_Right, none, Command::openSubmenu},
        {Qt::Key_Escape, none, Command::close},
        {Qt::Key_Q, ctrl, Command::quit},
        {Qt::Key_Comma, ctrl, Command::openSettings},
        {Qt::Key_V, ctrl | Qt::MetaModifier, Command::pasteLastPrompt},
        {Qt::Key_V, ctrl, Command::none},
        {Qt::Key_Q, none, Command::none},
        {Qt::Key_Q, ctrl | Qt::ShiftModifier, Command::none},
        {Qt::Key_Space, ctrl, Command::none},
        {Qt::Key_Down, Qt::ShiftModifier, Command::none},
    };
    // The failure message prints the pressed chord as text, such as "Ctrl+Q", to name the case.
    for (const Case &c : cases)
        EXPECT_EQ(PanelKeyboard::commandFor(c.key, c.modifiers), c.command) << QKeySequence(c.key | c.modifiers).toString().toStdString();

    // The recording row's chord, whichever the user recorded; none while the row prints none.
    struct ChordCase
    {
        // nullopt stands for a chord the user cleared; the row then prints none and the panel must
        // not answer it.
        std::optional<KeyChord> recordingHotKey;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Command command;
    };
    // The default recording chord is expected to be Super+Shift+R, since
    // KeyChord::defaultRecording() is matched against Key_R with these modifiers.
    const Qt::KeyboardModifiers superShift = Qt::MetaModifier | Qt::ShiftModifier;
    const KeyChord ctrlAltK(ctrl | Qt::AltModifier, Qt::Key_K);
    // The keypad modifier is ignored when matching the recording chord, but a missing Shift is
    // not. The user's chord takes priority over built-in commands: with Ctrl+Q recorded, Ctrl+Q
    // runs the recording row instead of quitting. An unmodified F5 chord leaves Down to move the
    // highlight.
    const ChordCase chordCases[] = {
        {KeyChord::defaultRecording(), Qt::Key_R, superShift, Command::recordingRow},
        {KeyChord::defaultRecording(), Qt::Key_R, superShift | Qt::KeypadModifier, Command::recordingRow},
        {KeyChord::defaultRecording(), Qt::Key_R, Qt::MetaModifier, Command::none},
        {KeyChord::defaultRecording(), Qt::Key_Q, ctrl, Command::quit},
        {ctrlAltK, Qt::Key_K, ctrl | Qt::AltModifier, Command::recordingRow},
        {ctrlAltK, Qt::Key_R, superShift, Command::none},
        {std::nullopt, Qt::Key_R, superShift, Command::none},
        {KeyChord(Qt::NoModifier, Qt::Key_F5), Qt::Key_F5, none, Command::recordingRow},
        {KeyChord(Qt::NoModifier, Qt::Key_F5), Qt::Key_Down, none, Command::nextRow},
        {KeyChord(ctrl, Qt::Key_Q), Qt::Key_Q, ctrl, Command::recordingRow},
    };
    // On failure, both the recorded chord and the pressed keys are printed.
    for (const ChordCase &c : chordCases)
        EXPECT_EQ(PanelKeyboard::commandFor(c.key, c.modifiers, c.recordingHotKey), c.command)
            << (c.recordingHotKey ? c.recordingHotKey->toString().toStdString() : "no chord") << ": "
            << QKeySequence(c.key | c.modifiers).toString().toStdString();
}

// move walks a list of enabled flags and wraps at the ends. With rows enabled at 0, 2 and 4, Down
// from 4 wraps to 0 and Up from 0 wraps to 4. With nothing highlighted, Down picks the first
// enabled row and Up the last. From a greyed row such as 1, Down gives 2 and Up gives 0.
TEST(PanelKeyboard, HighlightMovesOverEnabledRowsRoundTheEnds)
{
    // Enabled flags for five rows; the odd ones are greyed.
    const QList<bool> rows{true, false, true, false, true};
    struct Case
    {
        // nullopt means no row is highlighted yet.
        std::optional<int> from;
        bool down;
        std::optional<int> to;
    };
    const Case cases[] = {
        {std::nullopt, true, 0}, {std::nullopt, false, 4}, {0, true, 2}, {2, true, 4}, {4, true, 0},
        {0, false, 4},           {2, false, 0},            {1, true, 2}, {1, false, 0},
    };
    // The start index is printed as -1 for "no highlight", followed by the direction.
    for (const Case &c : cases)
        EXPECT_EQ(PanelKeyboard::move(rows, c.from, c.down), c.to) << c.from.value_or(-1) << (c.down ? " down" : " up");
    // With one enabled row, moving past it wraps back onto itself.
    EXPECT_EQ(PanelKeyboard::move({false, true, false}, 1, true), 1) << "the only enabled row stays";
    // With no enabled row there is nothing to highlight, even when starting from none.
    EXPECT_EQ(PanelKeyboard::move({false, false}, std::nullopt, true), std::nullopt);
    // An empty row list also yields no highlight.
    EXPECT_EQ(PanelKeyboard::move({}, std::nullopt, false), std::nullopt);
}

// The first argument is emptiness and the second is hover. An empty row keeps a transparent
// background even when hovered and fades the tertiary colour. A row with a prompt gets the accent
// background on hover. Unhovered, it uses primary, tertiary and secondary text.
TEST(PasteLastPromptRow, ColoursByEmptinessThenHover)
{
    using namespace Palette;
    using Colors = PasteLastPromptRow::Colors;
    // Empty and hovered: the colours stay tertiary, only faded, and no accent appears.
    EXPECT_EQ(PasteLastPromptRow::colorsFor(true, true),
              (Colors{textTertiary(), withOpacity(textTertiary(), 0.6), withOpacity(textTertiary(), 0.7), Qt::transparent}));
    EXPECT_EQ(PasteLastPromptRow::colorsFor(false, true),
              (Colors{textPrimary(), withOpacity(textPrimary(), 0.75), withOpacity(textPrimary(), 0.85), accent()}));
    // Filled but not hovered: the plain text colours with no background.
    EXPECT_EQ(PasteLastPromptRow::colorsFor(false, false), (Colors{textPrimary(), textTertiary(), textSecondary(), Qt::transparent}));
}

// Members are destroyed in reverse order of declaration, so panel goes before compositing,
// updater, recent, network and driver, which it was built over.
class MenuBarPanelTest : public ::testing::Test
{
protected:
    // The history directory must exist before the store is pointed at a file inside it.
    void SetUp() override
    {
        ASSERT_TRUE(historyDir.isValid());
        recent = std::make_unique<RecentPromptStore>(historyDir.filePath(QStringLiteral("recent_prompts.json")));
        // An empty feed URL leaves update checks off, which UpdateFeedServer-less tests rely on to
        // keep the update row greyed. "0.1.0" is the running version, matched by the feed served
        // in UpdateRowFollowsTheUpdater.
        updater = std::make_unique<UpdaterViewModel>(QUrl(), QStringLiteral("0.1.0"), &network);
        makePanel();
    }

    // microphones and chosenMicrophone are read at call time, so a test can change the fields and
    // the panel sees the change when it next asks. watchMicrophones hands the panel's change
    // callback to soundServer and returns what soundServer returns. The false argument is flipped
    // to true in ColumnOfSeventeenInOrder, where Recent Prompts then comes up highlighted.
    void makePanel()
    {
        MenuBarPanelView::Actions actions;
        // Open Lumko and Preferences both count here, so a case table can expect one call from
        // either row.
        actions.openSettings = [this] { ++settingsOpened; };
        actions.quit = [this] { ++quitCalls; };
        actions.openRecentPrompts = [this] { ran << QStringLiteral("recent prompts"); };
        actions.openHotkeySetting = [this] { ran << QStringLiteral("hot key"); };
        actions.openHelpCenter = [this] { ran << QStringLiteral("help"); };
        actions.sendFeedback = [this] { ran << QStringLiteral("feedback"); };
        actions.microphones = [this] { return microphones; };
        actions.chosenMicrophone = [this] { return chosenMicrophone; };
        actions.chooseMicrophone = [this](const QString &id) { chosenMicrophone = id; };
        actions.watchMicrophones = [this](std::function<void()> changed) { return soundServer.watchDevices(std::move(changed)); };
        panel = std::make_unique<MenuBarPanelView>(*driver.app, *recent, *updater, std::move(actions), false, nullptr, &compositing);
        // Every panel test starts from a visible panel, since several checks are that a row hides
        // it.
        panel->show();
    }

    // Sending the enter event straight to the row makes it act hovered without moving the real
    // cursor; (5, 5) lies inside any row.
    static void hover(QWidget *row)
    {
        // Local, window and screen positions are all the same point.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(row, &enter);
    }

    // Owns the application under test and logs each capture session it starts, in order.
    AppStateDriver driver;
    // The store's file lives here and goes away with the fixture.
    QTemporaryDir historyDir;
    QNetworkAccessManager network;
    std::unique_ptr<RecentPromptStore> recent;
    std::unique_ptr<UpdaterViewModel> updater;
    FakeDesktopCompositing compositing;
    std::unique_ptr<MenuBarPanelView> panel;
    int settingsOpened = 0;
    int quitCalls = 0;
    QStringList ran;
    // The first entry has an empty ID for the system default. The second holds an ampersand and
    // the third a right-to-left override, so the submenu's escaping and direction isolation can be
    // checked.
    QList<MicrophoneMenu::Entry> microphones{{QString(), QStringLiteral("System Default")},
                                             {QStringLiteral("mic-a"), QStringLiteral("Desk & Stand Mic")},
                                             {QStringLiteral("mic-b"), QStringLiteral("USB \u202EHeadset")}};
    // mic-a starts chosen, so the submenu must open with its check and highlight on the second
    // entry.
    QString chosenMicrophone = QStringLiteral("mic-a");
    FakeMicrophoneService soundServer; // announces changes to `microphones`
};

// Walks the scroll area's column layout and names each widget by type: the header, dividers as a
// dash, the paste row by its title and menu rows by their labels. Layout items that hold no widget
// give null, every cast fails, and they add nothing to the list.
TEST_F(MenuBarPanelTest, ColumnOfSeventeenInOrder)
{
    QStringList kinds;
    // The rows sit in the layout of the scroll area's inner widget, not the panel's own layout.
    QLayout *column = panel->findChild<QScrollArea *>()->widget()->layout();
    for (int i = 0; i < column->count(); ++i) {
        QWidget *w = column->itemAt(i)->widget();
        if (qobject_cast<MenuBarPanelHeader *>(w))
            kinds << QStringLiteral("header");
        else if (qobject_cast<PanelDivider *>(w))
            kinds << QStringLiteral("—");
        else if (qobject_cast<PasteLastPromptRow *>(w))
            kinds << PasteLastPromptRow::title;
        else if (auto *row = qobject_cast<MenuRow *>(w))
            kinds << row->label();
    }
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("header"), QStringLiteral("—"), QStringLiteral("Open Lumko"),
                                  QStringLiteral("Check for Updates…"), QStringLiteral("—"), QStringLiteral("Paste last prompt"),
                                  QStringLiteral("Recent Prompts"), QStringLiteral("—"), QStringLiteral("Start Recording"),
                                  MenuBarPanelView::microphoneLabel, QStringLiteral("Hotkey…"), QStringLiteral("—"),
                                  QStringLiteral("Help Center"), QStringLiteral("Send feedback"), QStringLiteral("—"),
                                  QStringLiteral("Preferences…"), MenuBarPanelView::quitLabel}));
    // The panel has a fixed width of 260.
    EXPECT_EQ(panel->width(), 260);
    // Recent Prompts opens a submenu rather than showing a chord.
    EXPECT_EQ(panel->row(QStringLiteral("Recent Prompts"))->trailing(), RowTrailing::submenu());
    EXPECT_EQ(panel->row(QStringLiteral("Preferences…"))->trailing(), RowTrailing::hotkey(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(panel->row(MenuBarPanelView::quitLabel)->trailing(), RowTrailing::hotkey(QStringLiteral("Ctrl+Q")));
    // The fixture's panel was built with false, so nothing is force-selected.
    EXPECT_FALSE(panel->row(QStringLiteral("Recent Prompts"))->isForceSelected());

    // Built with empty actions and true: the one thing checked is that Recent Prompts starts
    // highlighted.
    MenuBarPanelView highlighted(*driver.app, *recent, *updater, {}, true);
    EXPECT_TRUE(highlighted.row(QStringLiteral("Recent Prompts"))->isHighlighted());
}

// The header holds exactly two text labels, the app name and the state, in that order.
TEST_F(MenuBarPanelTest, HeaderNamesTheAppAndSaysReady)
{
    auto *header = panel->findChild<MenuBarPanelHeader *>();
    ASSERT_NE(header, nullptr);
    QStringList texts;
    for (const TextLabel *label : header->findChildren<TextLabel *>())
        texts << label->text();
    // The failure message gives the reason no third label, such as a credit count, is expected.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Lumko"), QStringLiteral("Ready")})) << "no credits: the user brings their own key";
}

// Follows one run through the row: a click starts a session, a click on Stop stops it, and the
// greyed Processing row ignores clicks.
TEST_F(MenuBarPanelTest, RecordingRowFollowsTheStateAndActs)
{
    MenuRow *row = panel->recordingRow();
    EXPECT_EQ(row->label(), QStringLiteral("Start Recording"));

    // Idle: a whole-display recording with the default microphone; the panel closes (it would be
    // recorded and would swallow the next click, the pill's Stop).
    QTest::mouseClick(row, Qt::LeftButton);
    // The panel hides on the click itself, before the session reports a start.
    EXPECT_FALSE(panel->isVisible());
    ASSERT_EQ(driver.sessions.count(), 1);
    auto session = driver.sessions.last();
    // No selection means the whole display is recorded.
    EXPECT_EQ(session->selection, std::nullopt);
    EXPECT_EQ(session->microphoneDeviceId, QString());
    // Only after the fake session reports a successful start does the state, and so the row, turn
    // to Stop.
    session->startSucceeds();
    EXPECT_EQ(row->label(), QStringLiteral("Stop Recording"));
    EXPECT_TRUE(row->isEnabled());

    panel->show();
    QTest::mouseClick(row, Qt::LeftButton);
    // The second click reaches the same session's stop.
    EXPECT_EQ(session->stopCalls, 1);
    EXPECT_FALSE(panel->isVisible());
    // Finishing the session moves the app to processing, which greys the row.
    session->completeFinalization();
    EXPECT_EQ(row->label(), QStringLiteral("Processing…"));
    EXPECT_FALSE(row->isEnabled());
    // A click on the greyed row must change neither the state nor the session count.
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(driver.app->state(), RecordingState::processing());
    EXPECT_EQ(driver.sessions.count(), 1);
}

// driver.finish leaves the app done, with one session already logged. A click from done first
// drops the generated prompt, then starts a second session. A failed run is likewise left behind
// by a third.
TEST_F(MenuBarPanelTest, StartAfterAFinishedOrFailedRunPutsItAwayFirst)
{
    driver.finish();
    ASSERT_EQ(driver.app->state(), RecordingState::done());
    EXPECT_EQ(panel->recordingRow()->label(), QStringLiteral("Start Recording"));
    QTest::mouseClick(panel->recordingRow(), Qt::LeftButton);
    EXPECT_EQ(driver.app->generatedPrompt(), std::nullopt);
    ASSERT_EQ(driver.sessions.count(), 2);
    EXPECT_EQ(driver.sessions.last()->selection, std::nullopt);

    driver.sessions.last()->startSucceeds();
    driver.app->stop();
    driver.sessions.last()->completeFinalization();
    // The newest processing call is answered with a failure, which moves the app into a failed
    // state.
    Listed::last(driver.services.processCalls).reply->resolve(fail(RunError(ProcessingError{ProcessingError::Kind::noVideoTrack, {}, 0})));
    ASSERT_TRUE(driver.app->state().isFailed());
    QTest::mouseClick(panel->recordingRow(), Qt::LeftButton);
    EXPECT_EQ(driver.sessions.count(), 3);
}

// With no prompts the row is greyed, says so, gets no accent on hover, and neither a click nor a
// direct pasteLastPrompt call touches the clipboard. Once prompts exist, the newest one's heading
// is shown and a click copies its full text.
TEST_F(MenuBarPanelTest, PasteRowEmptyAndWithPrompts)
{
    PasteLastPromptRow *row = panel->pasteLastPromptRow();
    // A known clipboard text shows whether anything was copied.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_TRUE(row->hasNoPrompt());
    EXPECT_FALSE(row->isEnabled());
    EXPECT_EQ(row->subtitle(), QStringLiteral("No prompts yet"));
    hover(row);
    EXPECT_EQ(row->colors().background, QColor(Qt::transparent));
    QTest::mouseClick(row, Qt::LeftButton);
    // Calling the row's own paste directly also leaves the clipboard alone while the history is
    // empty.
    row->pasteLastPrompt();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(panel->isVisible()) << "nothing copied: the panel stays";

    recent->add(QStringLiteral("# Older prompt\nText."));
    // The later add is the newest, so its heading, stripped of the leading hashes, becomes the
    // subtitle.
    recent->add(QStringLiteral("## Fix the login form\nValidate the e-mail field before sending."));
    EXPECT_TRUE(row->isEnabled());
    EXPECT_EQ(row->subtitle(), QStringLiteral("Fix the login form"));
    // Copied: the panel closes, as the other rows close it, so the click is seen to have done something.
    QTest::mouseClick(row, Qt::LeftButton);
    // The whole stored text, heading marks included, is copied, not just the subtitle.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("## Fix the login form\nValidate the e-mail field before sending."));
    EXPECT_FALSE(panel->isVisible());
}

// A history file that is a symbolic link makes the store report a load error. The row then shows
// an error subtitle and stays greyed. Closing and showing the panel again re-reads the store, so a
// real file put in the link's place is picked up.
TEST_F(MenuBarPanelTest, PasteRowOfAHistoryThatCannotBeReadSaysSoAndStaysInert)
{
    // The history file is a link: it is not followed, so nothing is read.
    ASSERT_TRUE(QFile::link(historyDir.filePath(QStringLiteral("elsewhere.json")), historyDir.filePath(QStringLiteral("recent_prompts.json"))));
    // The old panel goes first, because it was built over the store about to be replaced.
    panel.reset();
    recent = std::make_unique<RecentPromptStore>(historyDir.filePath(QStringLiteral("recent_prompts.json")));
    makePanel();
    PasteLastPromptRow *row = panel->pasteLastPromptRow();
    // The load error is set as soon as the store is built over the link.
    ASSERT_TRUE(recent->loadError());
    EXPECT_EQ(row->subtitle(), QStringLiteral("History could not be read"));
    EXPECT_FALSE(row->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    // The user puts the file itself in the link's place: the panel's next opening reads it.
    {
        // Writes a real history file under another name. The block ends this store's lifetime
        // before the file is moved.
        RecentPromptStore mended(historyDir.filePath(QStringLiteral("mended.json")));
        mended.add(QStringLiteral("## Saved before\nText."));
    }
    ASSERT_TRUE(QFile::remove(historyDir.filePath(QStringLiteral("recent_prompts.json"))));
    // The link is removed first, so the rename puts a plain file at the history path.
    ASSERT_TRUE(QFile::rename(historyDir.filePath(QStringLiteral("mended.json")), historyDir.filePath(QStringLiteral("recent_prompts.json"))));
    // Closing the panel and showing it again is the point at which the store is re-read.
    panel->closeMenuBarPanel();
    panel->show();
    EXPECT_EQ(recent->loadError(), std::nullopt);
    EXPECT_EQ(row->subtitle(), QStringLiteral("Saved before"));
    EXPECT_TRUE(row->isEnabled());
}

// The title comes from the model's answer: a direction override in it turns nothing around.
TEST_F(MenuBarPanelTest, PasteRowShowsATitleInItsOwnOrder)
{
    PasteLastPromptRow *row = panel->pasteLastPromptRow();
    recent->add(QStringLiteral("## Invoice fdp.exe\nText."));
    // A picture of the row with the plain title, to compare against.
    const QImage plain = row->grab().toImage();
    recent->add(QStringLiteral("## Invoice \u202Efdp.exe\nText."));
    ASSERT_EQ(row->subtitle(), QStringLiteral("Invoice \u202Efdp.exe")) << "the stored title is kept as it is";
    EXPECT_EQ(row->grab().toImage(), plain) << "shown reversed";
}

// Without a feed the row is greyed. With a local feed serving the running version, a click runs
// one check: the row greys while it runs and comes back once it is done.
TEST_F(MenuBarPanelTest, UpdateRowFollowsTheUpdater)
{
    EXPECT_FALSE(panel->updateRow()->isEnabled()) << "no feed: checks are off";

    UpdateFeedServer feed;
    ASSERT_TRUE(feed.isListening());
    // The feed offers the running version, so the check finds nothing newer.
    feed.serveFeed("/feed.json", QStringLiteral("0.1.0"), QStringLiteral("https://example.org/lumko"));
    // A new updater with a feed URL, and a new panel built over it.
    updater = std::make_unique<UpdaterViewModel>(feed.url(QStringLiteral("/feed.json")), QStringLiteral("0.1.0"), &network);
    makePanel();
    CheckForUpdatesView *row = panel->updateRow();
    ASSERT_TRUE(row->isEnabled());

    // The row as it stands after each change of the updater's (the check may be over before a
    // poll would see it running).
    std::vector<bool> enabled;
    // Records the row's enabled state at each change signal. A check can finish before a later
    // poll would catch the row greyed.
    const auto recording = QObject::connect(updater.get(), &UpdaterViewModel::canCheckForUpdatesChanged, row,
                                            [&] { enabled.push_back(row->isEnabled()); });
    QSignalSpy finished(updater.get(), &UpdaterViewModel::checkFinished);
    QTest::mouseClick(row, Qt::LeftButton);
    // Waits up to 10000 ms for the check to finish and for both changes to be recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty() && enabled.size() >= 2; }, 10000));
    EXPECT_EQ(enabled, (std::vector<bool>{false, true})) << "disabled while the check runs, enabled again once it is done";
    EXPECT_TRUE(row->isEnabled());
    // One click makes exactly one request to the feed.
    EXPECT_EQ(feed.requests().size(), 1);
    // The lambda captures locals by reference, so it is disconnected before they go out of scope.
    QObject::disconnect(recording);
}

// Every row does what it says; those that open a window (or the browser) close the panel.
TEST_F(MenuBarPanelTest, EachRowRunsItsActionAndTheWindowOpenersCloseThePanel)
{
    // Each row is hovered, which must give the accent background, and then clicked. Its callback
    // must fire and the panel must hide. Quit is clicked after the loop, so quitCalls staying 0
    // shows no other row reached it.
    struct Case
    {
        QString label;
        QStringList ran;
        int settingsOpened;
    };
    const Case cases[] = {
        {MenuBarPanelView::openLumkoLabel, {}, 1},
        {MenuBarPanelView::recentPromptsLabel, {QStringLiteral("recent prompts")}, 0},
        {MenuBarPanelView::hotkeyLabel, {QStringLiteral("hot key")}, 0},
        {MenuBarPanelView::helpCenterLabel, {QStringLiteral("help")}, 0},
        {MenuBarPanelView::sendFeedbackLabel, {QStringLiteral("feedback")}, 0},
        {MenuBarPanelView::preferencesLabel, {}, 1},
    };
    for (const Case &c : cases) {
        // Counters are reset for each row, so every case is checked on its own.
        ran.clear();
        settingsOpened = 0;
        // Each click hides the panel, so it is shown again before the next row.
        panel->show();
        MenuRow *row = panel->row(c.label);
        hover(row);
        EXPECT_EQ(row->colors().background, Palette::accent()) << c.label.toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
        EXPECT_EQ(ran, c.ran) << c.label.toStdString();
        EXPECT_EQ(settingsOpened, c.settingsOpened) << c.label.toStdString();
        EXPECT_FALSE(panel->isVisible()) << c.label.toStdString();
    }
    EXPECT_EQ(quitCalls, 0);
    panel->show();
    QTest::mouseClick(panel->row(MenuBarPanelView::quitLabel), Qt::LeftButton);
    EXPECT_EQ(quitCalls, 1);
}

// The microphone row opens a submenu of the microphones, checked on the chosen one, in the dark
// palette; a pick (by the keyboard here) stores it and closes the panel.
TEST_F(MenuBarPanelTest, MicrophoneRowOpensASubmenuToPickFrom)
{
    // Switches to the dark palette, so the colour checks below see the dark ground and accent.
    DarkAppearance::apply();
    QTest::mouseClick(panel->row(MenuBarPanelView::microphoneLabel), Qt::LeftButton);
    MicrophoneMenu *menu = panel->microphoneMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    QStringList names, ids;
    for (const QAction *action : menu->actions()) {
        names << action->text();
        ids << MicrophoneMenu::entryID(action);
    }
    // Every name is wrapped in direction isolates, and an ampersand is doubled so the menu shows
    // it as a letter. The override in the third name does not appear in the text.
    EXPECT_EQ(names, (QStringList{QStringLiteral("\u2068System Default\u2069"), QStringLiteral("\u2068Desk && Stand Mic\u2069"),
                                  QStringLiteral("\u2068USB Headset\u2069")}))
        << "direction-isolated, an \"&\" kept as a letter";
    EXPECT_EQ(ids, (QStringList{QString(), QStringLiteral("mic-a"), QStringLiteral("mic-b")}));
    // mic-a is chosen and is the second entry.
    ASSERT_EQ(menu->chosenAction(), menu->actions().at(1));
    EXPECT_EQ(menu->activeAction(), menu->chosenAction()) << "opens on the chosen microphone";
    // The chosen entry alone carries the check.
    const QImage chosenIcon = menu->actions().at(1)->icon().pixmap(16).toImage();
    const QImage otherIcon = menu->actions().at(0)->icon().pixmap(16).toImage();
    EXPECT_NE(chosenIcon, otherIcon);
    EXPECT_EQ(otherIcon.pixelColor(8, 8).alpha(), 0);
    // Beside the panel, level with the row.
    EXPECT_GE(menu->geometry().left(), panel->geometry().right());
    EXPECT_EQ(menu->geometry().top(), panel->row(MenuBarPanelView::microphoneLabel)->mapToGlobal(QPoint(0, 0)).y());

    // Dark: the menu's ground is the window colour, the highlighted entry the accent.
    const QImage picture = menu->grab().toImage();
    const QRect chosenRect = menu->actionGeometry(menu->chosenAction());
    // The chosen entry is highlighted, so a pixel near its right edge at mid-height is the accent
    // colour.
    EXPECT_EQ(picture.pixelColor(chosenRect.right() - 4, chosenRect.center().y()), Palette::accent());
    const QRect otherRect = menu->actionGeometry(menu->actions().at(0));
    // An entry that is not highlighted shows the dark ground, whose lightness is under 60.
    EXPECT_LT(picture.pixelColor(otherRect.right() - 4, otherRect.center().y()).lightness(), 60);
    Screenshot::save(menu, QStringLiteral("tray-panel-microphone-menu"));

    // Drawn as the panel is: rounded corners, see-through outside them; the highlight inset from
    // every side of the outline.
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0) << "a square corner";
    // The ground colour at the top edge matches the colour just above the highlight, so the ground
    // has no band along the top.
    EXPECT_EQ(picture.pixelColor(menu->width() / 2, 1), picture.pixelColor(menu->width() / 2, chosenRect.top() - 2))
        << "the ground runs to the top";
    const QRect firstRect = menu->actionGeometry(menu->actions().at(0));
    // The first entry sits below the panel surface's vertical padding, and the highlight keeps the
    // row's horizontal inset from both sides.
    EXPECT_GE(firstRect.top(), PanelSurface::kVerticalPadding);
    EXPECT_GE(chosenRect.left(), int(MenuRow::outerInsetX));
    EXPECT_LE(chosenRect.right(), menu->width() - 1 - int(MenuRow::outerInsetX));
    // A pixel at the highlight's top-left corner, just outside it on the left, or just outside it
    // on the right must not be accent; this bounds the highlight to its rectangle.
    EXPECT_NE(picture.pixelColor(chosenRect.topLeft()), Palette::accent()) << "the highlight's corner is square";
    EXPECT_NE(picture.pixelColor(chosenRect.left() - 1, chosenRect.center().y()), Palette::accent()) << "the highlight touches the side";
    EXPECT_NE(picture.pixelColor(chosenRect.right() + 1, chosenRect.center().y()), Palette::accent());

    // Escape closes the submenu alone.
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(panel->isVisible());

    // From the keyboard: Right opens it on the highlighted microphone row; Down and Return pick.
    for (int i = 0; i < 4; ++i) // past the greyed update and paste rows
        QTest::keyClick(panel.get(), Qt::Key_Down);
    ASSERT_EQ(panel->highlightedRow(), panel->row(MenuBarPanelView::microphoneLabel));
    // Right opens the submenu on the highlighted row.
    QTest::keyClick(panel.get(), Qt::Key_Right);
    ASSERT_TRUE(menu->isVisible());
    // The submenu opens on mic-a, so one Down reaches mic-b and Return picks it. The pick is
    // stored and both menus close.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(chosenMicrophone, QStringLiteral("mic-b"));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(panel->isVisible());

    // Opened again, the check has moved.
    panel->show();
    QTest::mouseClick(panel->row(MenuBarPanelView::microphoneLabel), Qt::LeftButton);
    // Opened again, the check has moved to mic-b, the third entry.
    EXPECT_EQ(menu->chosenAction(), menu->actions().at(2));
    // Hidden by hand, so the submenu does not outlast the check.
    menu->hide();
}

// While open, the submenu follows the microphones: one unplugged leaves it, one plugged in joins
// it, the keyboard stays on its entry and the check is asked again. One gone before its removal is
// announced can't be picked: nothing is stored, and the submenu opens again on what there is.
TEST_F(MenuBarPanelTest, MicrophoneSubmenuFollowsTheDevicesWhileOpen)
{
    // The IDs of the submenu's current entries, in order.
    const auto listed = [&] {
        QStringList ids;
        for (const QAction *action : panel->microphoneMenu()->actions())
            ids << MicrophoneMenu::entryID(action);
        return ids;
    };
    // Opened directly, without a click on its row.
    panel->openMicrophoneMenu();
    MicrophoneMenu *menu = panel->microphoneMenu();
    ASSERT_TRUE(menu->isVisible());
    // While the submenu is open it watches the devices once.
    EXPECT_EQ(soundServer.liveWatches(), 1);
    // Keeps the keyboard on mic-b, which is to survive the change.
    menu->setActiveAction(menu->entryAction(QStringLiteral("mic-b")));

    // mic-a goes and two new devices come. The chosen ID is cleared, and the submenu rebuilds only
    // when soundServer announces the change.
    microphones.removeAt(1); // mic-a, the chosen one
    microphones.append({QStringLiteral("mic-c"), QStringLiteral("Webcam")});
    microphones.append({QStringLiteral("mic-d"), QStringLiteral("Dock")});
    chosenMicrophone.clear(); // what the application checks once its choice is gone
    soundServer.announceChange();
    // The list is rebuilt from the new devices, keeping the order they are given in.
    EXPECT_EQ(listed(), (QStringList{QString(), QStringLiteral("mic-b"), QStringLiteral("mic-c"), QStringLiteral("mic-d")}));
    EXPECT_EQ(MicrophoneMenu::entryID(menu->activeAction()), QStringLiteral("mic-b"));
    // With the chosen ID empty, the check moves to the system default, the first entry.
    EXPECT_EQ(menu->chosenAction(), Listed::first(menu->actions()));
    // The submenu resizes to its size hint for four entries and stays level with its row.
    EXPECT_EQ(menu->size(), menu->sizeHint()) << "grown to its four entries";
    EXPECT_EQ(menu->geometry().top(), panel->row(MenuBarPanelView::microphoneLabel)->mapToGlobal(QPoint(0, 0)).y());

    // mic-d unplugged, its removal not yet announced: a pick of it stores nothing.
    menu->setActiveAction(menu->entryAction(QStringLiteral("mic-d")));
    microphones.removeLast();
    // Picking the vanished device stores nothing and leaves the panel open. The submenu reopens,
    // so the check waits for it, now listing only the devices that exist.
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(chosenMicrophone, QString());
    EXPECT_TRUE(panel->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    EXPECT_EQ(listed(), (QStringList{QString(), QStringLiteral("mic-b"), QStringLiteral("mic-c")}));

    // One still there is picked as ever.
    menu->setActiveAction(menu->entryAction(QStringLiteral("mic-c")));
    // A device still present is picked as usual, closing the panel.
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(chosenMicrophone, QStringLiteral("mic-c"));
    EXPECT_FALSE(panel->isVisible());
    // Once closed, the submenu's watch is given up.
    EXPECT_EQ(soundServer.liveWatches(), 0) << "closed, the submenu stops following";
}

// The shortcut texts the panel shows work while it is open; Escape closes it.
TEST_F(MenuBarPanelTest, ShownChordsWorkWhileThePanelIsOpen)
{
    // Each shortcut the panel shows works like a click on its row: Ctrl+Meta+V pastes the newest
    // prompt and closes, Ctrl+Q quits, Ctrl+Comma opens settings and closes. Escape closes the
    // panel with nothing run.
    recent->add(QStringLiteral("## Newest\nThe newest prompt."));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(panel.get(), Qt::Key_V, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("## Newest\nThe newest prompt.")) << "as a click on the row";
    EXPECT_FALSE(panel->isVisible()) << "copied: closed, as by a click on the row";
    panel->show();
    // Quit is only counted here; the panel's visibility is not checked after it.
    QTest::keyClick(panel.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quitCalls, 1);
    QTest::keyClick(panel.get(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_FALSE(panel->isVisible());

    panel->show();
    QTest::keyClick(panel.get(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
}

// The recording row prints the recording hot key, and the open panel holds the keyboard, so the
// desktop's hot key cannot fire: the panel answers the chord itself, as a click on the row, and
// follows a chord the user records.
TEST_F(MenuBarPanelTest, TheRecordingHotKeyWorksWhileThePanelIsOpen)
{
    // The default chord clicks the recording row: a whole-display session starts and the panel
    // hides.
    const Qt::KeyboardModifiers superShift = Qt::MetaModifier | Qt::ShiftModifier;
    QTest::keyClick(panel.get(), Qt::Key_R, superShift);
    ASSERT_EQ(driver.sessions.count(), 1) << "Super+Shift+R started nothing";
    EXPECT_EQ(driver.sessions.last()->selection, std::nullopt) << "as the row: the whole display";
    EXPECT_FALSE(panel->isVisible()) << "closed, as by a click on the row";
    // Recording starts, so the row and the chord now mean Stop.
    driver.sessions.last()->startSucceeds();

    // The user records another chord: the old one is the panel's no longer.
    panel->setRecordingHotKeyHint(QStringLiteral("Ctrl+Alt+K"));
    panel->show();
    QTest::keyClick(panel.get(), Qt::Key_R, superShift);
    EXPECT_EQ(driver.sessions.last()->stopCalls, 0);
    EXPECT_TRUE(panel->isVisible());
    // The new chord stops the running session, as a click on Stop would.
    QTest::keyClick(panel.get(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(driver.sessions.last()->stopCalls, 1) << "Stop Recording";
    EXPECT_FALSE(panel->isVisible());

    // Processing: the row is greyed, and so is its chord.
    driver.sessions.last()->completeFinalization();
    ASSERT_EQ(driver.app->state(), RecordingState::processing());
    panel->show();
    QTest::keyClick(panel.get(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(driver.app->state(), RecordingState::processing());
    EXPECT_EQ(driver.sessions.count(), 1);
}

// On a screen lower than the panel it is shown lower than its rows: they scroll, and the row the
// arrows reach comes into view.
TEST_F(MenuBarPanelTest, ShownLowerThanItsRowsTheRowsScrollToTheHighlight)
{
    // Made half as tall as it needs to be, the panel's rows scroll. Arrow keys bring the
    // highlighted row fully into view, and showing the panel again scrolls back to the top.
    auto *scroll = panel->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // The panel's natural height covers at least its scroll content.
    const int natural = panel->sizeHint().height();
    EXPECT_GE(natural, scroll->widget()->sizeHint().height());
    // processEvents lets the new size reach the scroll area before its range is read.
    panel->resize(MenuBarPanelView::kWidth, natural / 2);
    QApplication::processEvents();
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // Whole from top to bottom in the rows' view.
    const auto inView = [&](const QString &label) {
        const QWidget *row = panel->row(label);
        const int top = row->mapTo(scroll->viewport(), QPoint(0, 0)).y();
        return top >= 0 && top + row->height() <= scroll->viewport()->height();
    };
    EXPECT_FALSE(inView(MenuBarPanelView::quitLabel));
    // Up with nothing highlighted goes round to the last enabled row, Quit, and scrolls it into
    // view.
    QTest::keyClick(panel.get(), Qt::Key_Up); // round to the last row
    EXPECT_EQ(panel->highlightedRow(), panel->row(MenuBarPanelView::quitLabel));
    EXPECT_TRUE(inView(MenuBarPanelView::quitLabel));
    // Down from the last row goes round to the first enabled one, Open Lumko, and scrolls back to
    // it.
    QTest::keyClick(panel.get(), Qt::Key_Down); // round to the first
    EXPECT_TRUE(inView(MenuBarPanelView::openLumkoLabel));

    // Opened again, the panel starts at its top, its header (the state) in view, wherever the
    // arrows or the wheel left its rows.
    QTest::keyClick(panel.get(), Qt::Key_Up);
    ASSERT_GT(scroll->verticalScrollBar()->value(), 0);
    panel->hide();
    panel->show();
    // Shown again, the panel is back at the top.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

// Up and Down move the hover highlight over the enabled rows (round at the ends); Return or Space
// runs the highlighted row.
TEST_F(MenuBarPanelTest, ArrowKeysMoveTheHighlightOverEnabledRowsAndReturnRunsIt)
{
    // Every button in the panel is read, and the labels of those drawn with the accent background
    // are listed. A button that is not a MenuRow is taken to be the paste row.
    const auto highlighted = [&] {
        QStringList labels;
        for (QAbstractButton *row : panel->findChildren<QAbstractButton *>()) {
            const auto *menuRow = qobject_cast<MenuRow *>(row);
            if (menuRow ? menuRow->colors().background == Palette::accent()
                        : static_cast<PasteLastPromptRow *>(row)->colors().background == Palette::accent())
                labels << row->text();
        }
        return labels;
    };
    // Nothing is highlighted until an arrow key is pressed.
    EXPECT_EQ(highlighted(), QStringList()) << "nothing at first";
    QTest::keyClick(panel.get(), Qt::Key_Down);
    EXPECT_EQ(highlighted(), QStringList{MenuBarPanelView::openLumkoLabel});
    // The update row (no feed) and the paste row (no prompt) are greyed: skipped.
    QTest::keyClick(panel.get(), Qt::Key_Down);
    EXPECT_EQ(highlighted(), QStringList{MenuBarPanelView::recentPromptsLabel});
    QTest::keyClick(panel.get(), Qt::Key_Up);
    EXPECT_EQ(highlighted(), QStringList{MenuBarPanelView::openLumkoLabel});
    QTest::keyClick(panel.get(), Qt::Key_Up);
    EXPECT_EQ(highlighted(), QStringList{MenuBarPanelView::quitLabel}) << "round to the last";
    // From Quit, Up goes to Preferences, which Return then runs.
    QTest::keyClick(panel.get(), Qt::Key_Up);
    EXPECT_EQ(highlighted(), QStringList{MenuBarPanelView::preferencesLabel});
    QTest::keyClick(panel.get(), Qt::Key_Return);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_FALSE(panel->isVisible());

    // Shown again, the highlight starts afresh; Space runs the row too.
    recent->add(QStringLiteral("## Newest\nText."));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    panel->show();
    // Showing the panel clears the highlight left from before.
    EXPECT_EQ(highlighted(), QStringList());
    QTest::keyClick(panel.get(), Qt::Key_Down);
    QTest::keyClick(panel.get(), Qt::Key_Down);
    EXPECT_EQ(highlighted(), QStringList{PasteLastPromptRow::title});
    // Space runs the highlighted row like Return: the prompt is copied and the panel closes.
    QTest::keyClick(panel.get(), Qt::Key_Space);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("## Newest\nText."));
    EXPECT_FALSE(panel->isVisible());
}

// The divider is drawn over the window background. Its line row must equal one pixel built by
// painting the standard line and then the hairline over that background. The rows above and below
// the line must keep the plain background.
TEST(PanelDivider, StandardLineWithTheHairlineOverIt)
{
    PanelDivider divider;
    divider.resize(40, divider.sizeHint().height());
    QImage image(divider.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Palette::windowBackground());
    // Renders the divider and its children over the filled image, as it would sit in the panel.
    divider.render(&image, {}, {}, QWidget::DrawChildren);
    // One pixel stacking the two fills in the order the divider is expected to draw them.
    QImage expected(1, 1, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Palette::windowBackground());
    {
        QPainter painter(&expected);
        painter.fillRect(expected.rect(), PanelDivider::standardLine());
        painter.fillRect(expected.rect(), Palette::hairline());
    }
    // The divider is 9 pixels tall, with its line at kPadding.
    EXPECT_EQ(divider.height(), 9);
    const QRgb background = image.pixel(20, 0);
    EXPECT_EQ(image.pixel(20, PanelDivider::kPadding), expected.pixel(0, 0));
    // The line's red channel must beat the background by more than 30 levels.
    EXPECT_GT(qRed(image.pixel(20, PanelDivider::kPadding)) - qRed(background), 30)
        << "clearly brighter than the hairline alone (about 18 levels)";
    EXPECT_EQ(image.pixel(20, PanelDivider::kPadding + 1), background);
}

// A compositor leaves the panel whole. Without one, the panel is masked to its rounded outline,
// painted opaque inside it, and its submenu likewise. The mask clears once compositing returns.
TEST_F(MenuBarPanelTest, WithoutACompositorThePanelIsCutToItsOutline)
{
    panel->show();
    // With compositing active, the mask is empty.
    EXPECT_TRUE(panel->mask().isEmpty()) << "composited: the window is whole";
    // Turning compositing off makes the panel apply a mask at once.
    compositing.setActive(false);
    EXPECT_FALSE(panel->isComposited());
    const QRegion shape = panel->mask();
    // The corner pixel falls outside the mask, while the mid-points of the top and left edges stay
    // inside it.
    EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "the round corner is cut away";
    EXPECT_TRUE(shape.contains(QPoint(panel->width() / 2, 0)));
    EXPECT_TRUE(shape.contains(QPoint(0, panel->height() / 2)));
    // Everything inside the outline is painted opaque: no black rim along the edge.
    const QImage picture = panel->grab().toImage();
    // Edge pixels inside the outline are fully opaque.
    EXPECT_EQ(picture.pixelColor(0, panel->height() / 2).alpha(), 255);
    EXPECT_EQ(picture.pixelColor(panel->width() / 2, 0).alpha(), 255);
    Screenshot::save(panel.get(), QStringLiteral("tray-panel-no-compositor"));

    // Its submenu too.
    panel->openMicrophoneMenu();
    MicrophoneMenu *menu = panel->microphoneMenu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->isComposited());
    EXPECT_FALSE(menu->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(menu->mask().contains(QPoint(menu->width() / 2, 0)));
    EXPECT_EQ(menu->grab().toImage().pixelColor(0, menu->height() / 2).alpha(), 255);
    menu->hide();

    // When compositing returns, the mask is removed again.
    compositing.setActive(true);
    EXPECT_TRUE(panel->mask().isEmpty()) << "a compositor came back";
}

// A name too long for the submenu shows whole in a tooltip, in the dark look of every tooltip.
TEST_F(MenuBarPanelTest, AMicrophoneNameCutInTheSubmenuShowsWholeInADarkTooltip)
{
    DarkAppearance::apply();
    const QString longName = QStringLiteral("Integrated Array Microphone of the Laptop, Analog Stereo, Rear Panel Jack");
    microphones.append({QStringLiteral("mic-long"), longName});
    panel->openMicrophoneMenu();
    MicrophoneMenu *menu = panel->microphoneMenu();
    QAction *entry = menu->entryAction(QStringLiteral("mic-long"));
    ASSERT_NE(entry, nullptr);
    // The ellipsis may sit just before the closing isolate or elsewhere in the text; either form
    // passes.
    EXPECT_TRUE(entry->text().endsWith(QStringLiteral("…\u2069")) || entry->text().contains(QStringLiteral("…")));
    const QImage tip = ShownToolTip::at(menu, menu->actionGeometry(entry).center());
    ASSERT_FALSE(tip.isNull()) << "no tooltip";
    // Only the outline colour's name is compared, so alpha is ignored.
    EXPECT_EQ(ShownToolTip::lookOf(tip).outline.name(), DarkAppearance::palette().color(QPalette::Light).name());

    // A name that looks like markup is shown as written, not as formatted text.
    const QString markup = QStringLiteral("<b>Studio</b> Interface & Co, <i>Analog Stereo</i>, Rear Panel Jack<br>Line 2");
    microphones.append({QStringLiteral("mic-markup"), markup});
    // The new device appears only after the change is announced.
    soundServer.announceChange();
    QAction *marked = menu->entryAction(QStringLiteral("mic-markup"));
    ASSERT_NE(marked, nullptr);
    // The tooltip's text is the name wrapped in isolates, with its tags kept as written.
    EXPECT_EQ(ShownToolTip::textAt(menu, menu->actionGeometry(marked).center()), Text::directionIsolated(markup));
    menu->hide();
}

// Saves pictures of the panel in three states: idle with no prompts, recording with a long prompt
// title under hover, and processing. A save that returns an empty result fails the check.
TEST_F(MenuBarPanelTest, Screenshots)
{
    EXPECT_FALSE(Screenshot::save(panel.get(), QStringLiteral("tray-panel-idle-empty")).isEmpty());

    // A long title, to show how the paste row's subtitle fits it.
    recent->add(QStringLiteral("# Make the settings page remember the last tab the user opened, even after a restart of the whole application\nDetails."));
    // Starts recording the whole display through the driver.
    driver.record(std::nullopt);
    hover(panel->pasteLastPromptRow());
    EXPECT_FALSE(Screenshot::save(panel.get(), QStringLiteral("tray-panel-recording-paste-hovered")).isEmpty());

    // Stopping and finishing the session moves the app to processing for the last picture.
    driver.app->stop();
    driver.sessions.last()->completeFinalization();
    EXPECT_FALSE(Screenshot::save(panel.get(), QStringLiteral("tray-panel-processing")).isEmpty());
}

} // namespace
