/*
 * Exercises the status pill and its contents across the states in kStates: frame size and corner
 * radius, what is painted inside and outside the rounded shape, which signal each button emits,
 * when content is reused or rebuilt on a state change, wrapping and truncation of text, the
 * expanded result's layout within limited screen room, and the timed copy confirmation and hover
 * animations. makePill gives every pill the same prompt, levels and narration flag, and manual
 * clocks and timers step the animations, so each check reads a settled or exactly mid-way value
 * instead of waiting on real time.
 */
#include "app/RecordingFailureReason.h"
#include "status/CapsuleButton.h"
#include "status/ErrorPillContent.h"
#include "status/HighlightedMarkdownView.h"
#include "status/HoverDiscButton.h"
#include "status/PillView.h"
#include "status/ProcessingPillContent.h"
#include "status/RecordingPillContent.h"
#include "status/ResultPillContent.h"
#include "support/ManualAnimationClock.h"
#include "support/ManualTimerSource.h"
#include "support/Screenshot.h"
#include "support/WrappedLines.h"
#include "widgets/CircleView.h"
#include "widgets/ElidedText.h"
#include "widgets/Palette.h"
#include "widgets/PulsingDot.h"
#include "widgets/SymbolView.h"
#include "widgets/TextLabel.h"
#include "widgets/WaveformView.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {
using namespace std::chrono_literals;

// A markdown prompt with headings, a numbered list and a notes paragraph whose prose mentions
// markers and a decimal number; the expanded result tests expect the view's markdownText to return
// it unchanged.
const QString kPrompt = QStringLiteral(
    "## Goal\n"
    "Make the settings page remember the last tab.\n"
    "\n"
    "## Steps\n"
    "1. Store the selected tab index when the user switches tabs.\n"
    "2. Restore it when the window opens.\n"
    "3. Fall back to the first tab when the stored index is out of range.\n"
    "\n"
    "### Notes\n"
    "The narration mentions ## markers and 1.5 seconds of delay; only the markers above are picked out.");

// Long enough to need more than two lines in a 392-wide error pill, so it drives the truncation
// check and the "error-long" screenshot.
const QString kLongMessage = QStringLiteral(
    "The recording could not be saved because the disk is full and the temporary folder could not be written. "
    "Free up some space, check the folder’s permissions and try the recording again.");

// Builds 22 levels as 0.15 + 0.8 × |sin(0.55 × i)|, so each value lies between 0.15 and 0.95: i =
// 0 gives 0.15 and i = 3 gives about 0.15 + 0.8 × 0.997 ≈ 0.947. The count of 22 matches the
// meter's bar count checked in LevelMeterGlidesToNewLevels.
QList<qreal> levels()
{
    QList<qreal> bars;
    for (int i = 0; i < 22; ++i)
        bars.append(0.15 + 0.8 * std::abs(std::sin(i * 0.55)));
    return bars;
}

// A shown pill (offscreen) with the usual host data, like the pill window gives it.
std::unique_ptr<PillView> makePill(const PillState &state, bool noNarration = false)
{
    // The prompt, narration flag and levels are set before resizing so that sizeHint already
    // accounts for them, such as the taller expanded pill when the no-narration notice shows; show
    // makes children visible for the visibility and click checks.
    auto pill = std::make_unique<PillView>(state);
    pill->setGeneratedPrompt(kPrompt);
    pill->setResultHadNoNarration(noNarration);
    pill->setAudioLevels(levels());
    pill->resize(pill->sizeHint());
    pill->show();
    return pill;
}

// Pairs a state with the label used in failure messages and screenshot names.
struct NamedState
{
    const char *name;
    PillState state;
};

// Eight states, three of them errors with short, long and no-retry messages, so each loop over
// this table meets every frame shape.
const NamedState kStates[] = {
    {"recording", PillState::recording(QStringLiteral("0:14"), QStringLiteral("3:00"))},
    {"wrappingUp", PillState::wrappingUp(QStringLiteral("2:34"), QStringLiteral("3:00"))},
    {"processing", PillState::processing(QStringLiteral("Transcribing narration…"))},
    {"error-retry", PillState::error(QStringLiteral("Couldn’t reach the transcription service."), true)},
    {"error-no-retry", PillState::error(QStringLiteral("Microphone access is off."), false)},
    {"error-long", PillState::error(kLongMessage, true)},
    {"resultCompact", PillState::resultCompact()},
    {"resultExpanded", PillState::resultExpanded()},
};

// Returns the pill's current content cast to T, or null when the content is of another class,
// which lets tests assert which content a state builds.
template <typename T>
T *contentAs(const PillView &pill)
{
    return qobject_cast<T *>(pill.content());
}
} // namespace

TEST(PillViewTest, EachStateHasItsFrameSizeAndRadius)
{
    for (const NamedState &s : kStates) {
        auto pill = makePill(s.state);
        const QSize size = pill->sizeHint();
        EXPECT_EQ(pill->size(), size) << s.name;
        // Expanded results are 760 wide and exactly as tall as their content; errors are 392 wide,
        // at least 50 tall and rounded by half their height up to 28, e.g. 25 at height 50 and 28
        // at 56 or more; every other state is a 392 × 50 capsule whose radius of 25 is half its
        // height.
        switch (s.state.kind) {
        case PillState::Kind::resultExpanded:
            EXPECT_EQ(size.width(), 760) << s.name;
            EXPECT_EQ(size.height(), pill->content()->sizeHint().height()) << s.name;
            EXPECT_EQ(pill->cornerRadius(), 18) << s.name;
            break;
        case PillState::Kind::error:
            EXPECT_EQ(size.width(), 392) << s.name;
            EXPECT_GE(size.height(), 50) << s.name;
            EXPECT_EQ(pill->cornerRadius(), std::min(28.0, size.height() / 2.0)) << s.name;
            break;
        default:
            EXPECT_EQ(size, QSize(392, 50)) << s.name;
            EXPECT_EQ(pill->cornerRadius(), 25) << s.name << ": fully round ends";
            break;
        }
    }
}

TEST(PillViewTest, DrawsSurfaceInsideAndNothingOutsideTheRoundedShape)
{
    for (const NamedState &s : kStates) {
        auto pill = makePill(s.state);
        const QImage image = pill->grab().toImage();
        // Pixel (0, 0) lies outside the rounded corner, so it must be fully transparent; the fill
        // pixel's red and blue may differ from the palette's by at most 2, but it must be fully
        // opaque.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << s.name << ": corner is outside the shape";
        // Just inside the left edge, halfway down: only the fill (contents keep their padding).
        const QColor fill = image.pixelColor(3, image.height() / 2);
        EXPECT_NEAR(fill.red(), Palette::surface().red(), 2) << s.name;
        EXPECT_NEAR(fill.blue(), Palette::surface().blue(), 2) << s.name;
        EXPECT_EQ(fill.alpha(), 255) << s.name;
    }
}

TEST(PillViewTest, ButtonsEmitTheirSignals)
{
    struct Case
    {
        PillState state;
        const char *button;
        const char *signal;
    };
    const PillState recording = PillState::recording(QStringLiteral("0:14"), QStringLiteral("3:00"));
    const PillState wrapping = PillState::wrappingUp(QStringLiteral("2:34"), QStringLiteral("3:00"));
    // Each case names a button by object name and the one signal it must raise; spies on all seven
    // pill signals then show that no other signal fires.
    const Case cases[] = {
        {recording, "stopButton", "stopRequested"},
        {recording, "cancelButton", "cancelRequested"},
        {wrapping, "stopButton", "stopRequested"},
        {wrapping, "cancelButton", "cancelRequested"},
        {PillState::processing(QStringLiteral("Transcribing…")), "cancelButton", "cancelRequested"},
        {PillState::error(QStringLiteral("Failed."), true), "retryButton", "retryErrorRequested"},
        {PillState::error(QStringLiteral("Failed."), true), "dismissButton", "dismissErrorRequested"},
        {PillState::error(QStringLiteral("Failed."), false), "dismissButton", "dismissErrorRequested"},
        {PillState::resultCompact(), "copyButton", "copyRequested"},
        {PillState::resultCompact(), "toggleExpandButton", "toggleExpandRequested"},
        {PillState::resultCompact(), "dismissButton", "dismissResultRequested"},
        {PillState::resultExpanded(), "copyButton", "copyRequested"},
        {PillState::resultExpanded(), "toggleExpandButton", "toggleExpandRequested"},
        {PillState::resultExpanded(), "dismissButton", "dismissResultRequested"},
    };
    for (const Case &c : cases) {
        auto pill = makePill(c.state);
        std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
        for (const char *name : {"stopRequested", "cancelRequested", "copyRequested", "toggleExpandRequested", "dismissErrorRequested",
                                 "retryErrorRequested", "dismissResultRequested"}) {
            // Builds the same string Qt's SIGNAL macro would give for the name, the form the const
            // char* QSignalSpy constructor takes.
            const QByteArray signature = QByteArray("2") + name + "()";
            spies[name] = std::make_unique<QSignalSpy>(pill.get(), signature.constData());
        }
        auto *button = pill->findChild<QAbstractButton *>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        // findChild also finds hidden buttons, so visibility is asserted before the click.
        ASSERT_TRUE(button->isVisible()) << c.button;
        // Through the pill's window at the button's centre, so the hit lands where a user's would.
        const QPoint at = button->mapTo(pill.get(), button->rect().center());
        QTest::mouseClick(pill->windowHandle(), Qt::LeftButton, {}, at);
        // The expected signal must count exactly 1 and the six others 0.
        for (const auto &[name, spy] : spies)
            EXPECT_EQ(spy->count(), name == c.signal ? 1 : 0) << c.button << " → " << name;
    }
}

TEST(PillViewTest, ErrorWithoutRetryHasNoRetryButton)
{
    auto pill = makePill(PillState::error(QStringLiteral("Failed."), false));
    // Without retry, no retryButton exists at all rather than a hidden one.
    EXPECT_EQ(pill->findChild<QAbstractButton *>(QStringLiteral("retryButton")), nullptr);
    // Switching to a retryable error of the same message brings the button.
    pill->setState(PillState::error(QStringLiteral("Failed."), true));
    EXPECT_NE(pill->findChild<QAbstractButton *>(QStringLiteral("retryButton")), nullptr);
}

TEST(PillViewTest, RecordingIsRedAndPulsingWhileWrappingUpIsStillAmber)
{
    auto recording = makePill(PillState::recording(QStringLiteral("0:14"), QStringLiteral("3:00")));
    auto *rec = contentAs<RecordingPillContent>(*recording);
    ASSERT_NE(rec, nullptr);
    // Recording uses a PulsingDot that pulses in recording red. When wrapping up, the dot below is
    // not a PulsingDot; it is amber at full opacity, and the elapsed text and meter turn amber
    // too, while the stop button stays red in both states.
    auto *dot = qobject_cast<PulsingDot *>(rec->dot());
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(dot->isPulsing());
    EXPECT_EQ(dot->color(), Palette::recordingRed());
    EXPECT_EQ(rec->findChild<TextLabel *>(QStringLiteral("elapsed"))->color(), Palette::textPrimary());
    EXPECT_EQ(rec->meter()->color(), Palette::textPrimary());
    // The total text carries its separator, so a total of "3:00" reads " / 3:00".
    EXPECT_EQ(rec->totalText(), QStringLiteral(" / 3:00"));
    EXPECT_EQ(rec->stopButton()->fill(), Palette::recordingRed());

    auto wrapping = makePill(PillState::wrappingUp(QStringLiteral("0:14"), QStringLiteral("3:00")));
    auto *wrap = contentAs<RecordingPillContent>(*wrapping);
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(qobject_cast<PulsingDot *>(wrap->dot()), nullptr);
    EXPECT_EQ(wrap->dot()->color(), Palette::amber());
    EXPECT_EQ(wrap->dot()->opacity(), 1.0);
    EXPECT_EQ(wrap->findChild<TextLabel *>(QStringLiteral("elapsed"))->color(), Palette::amber());
    EXPECT_EQ(wrap->meter()->color(), Palette::amber());
    EXPECT_EQ(wrap->stopButton()->fill(), Palette::recordingRed());
}

TEST(PillViewTest, SameKindUpdatesInPlaceAndANewKindBuildsAFreshContent)
{
    auto pill = makePill(PillState::recording(QStringLiteral("0:14"), QStringLiteral("3:00")));
    // With the same kind, the content pointer is unchanged and only its elapsed text updates; with
    // a new kind, the QPointer turns null once the old content is deleted, which shows it was
    // rebuilt.
    QWidget *first = pill->content();
    pill->setState(PillState::recording(QStringLiteral("0:15"), QStringLiteral("3:00")));
    EXPECT_EQ(pill->content(), first);
    EXPECT_EQ(contentAs<RecordingPillContent>(*pill)->elapsedText(), QStringLiteral("0:15"));

    QPointer<QWidget> previous = pill->content();
    pill->setState(PillState::wrappingUp(QStringLiteral("2:30"), QStringLiteral("3:00")));
    EXPECT_TRUE(previous.isNull()) << "recording and wrapping up are different contents";
    EXPECT_EQ(contentAs<RecordingPillContent>(*pill)->elapsedText(), QStringLiteral("2:30"));

    // Processing follows the same rule and reuses its content while the step label changes.
    pill->setState(PillState::processing(QStringLiteral("Transcribing…")));
    QWidget *processing = pill->content();
    pill->setState(PillState::processing(QStringLiteral("Writing your prompt…")));
    EXPECT_EQ(pill->content(), processing);
    EXPECT_EQ(contentAs<ProcessingPillContent>(*pill)->stepLabel(), QStringLiteral("Writing your prompt…"));
}

TEST(PillViewTest, LevelMeterGlidesToNewLevels)
{
    ManualAnimationClock clock;
    auto pill = makePill(PillState::recording(QStringLiteral("0:01"), QStringLiteral("3:00")));
    auto *meter = contentAs<RecordingPillContent>(*pill)->meter();
    // 86 = 22 bars × 2 + 21 gaps × 2 = 44 + 42, and the height is 16.
    EXPECT_EQ(meter->sizeHint(), QSize(86, 16)) << "22 bars of 2 with gaps of 2";
    // The first second lets the meter finish gliding to the initial levels; after setAudioLevels
    // the bars must differ from the target until another second has passed.
    clock.advance(1s);
    const QList<qreal> target(22, 0.5);
    pill->setAudioLevels(target);
    EXPECT_NE(meter->bars(), target) << "the change is animated, not a jump";
    clock.advance(1s);
    EXPECT_EQ(meter->bars(), target);
}

TEST(PillViewTest, LongStageTextIsNeverTruncated)
{
    // Far longer than fits, yet the pill stays 392 × 50 while the label keeps its full hint width
    // and its whole text.
    const QString stage = QStringLiteral("Writing your prompt from 42 frames and a long transcript of the narration…");
    auto pill = makePill(PillState::processing(stage));
    auto *label = pill->content()->findChild<TextLabel *>(QStringLiteral("stepLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(pill->size(), QSize(392, 50));
    EXPECT_EQ(label->width(), label->sizeHint().width());
    EXPECT_EQ(label->text(), stage);
}

TEST(PillViewTest, ErrorMessageWrapsToAtMostTwoLines)
{
    auto shortPill = makePill(PillState::error(QStringLiteral("Microphone access is off."), false));
    EXPECT_EQ(shortPill->size(), QSize(392, 50));
    auto *shortText = contentAs<ErrorPillContent>(*shortPill)->messageView();
    // visibleLines splits the message at the view's own width; a short message fits on one line
    // and leaves the pill at 392 × 50.
    EXPECT_EQ(shortText->visibleLines(shortText->width()).size(), 1);

    auto longPill = makePill(PillState::error(kLongMessage, true));
    auto *longText = contentAs<ErrorPillContent>(*longPill)->messageView();
    const QStringList lines = longText->visibleLines(longText->width());
    // The long message stops at two lines ending in the ellipsis character U+2026; the pill stays
    // 392 wide, grows only in height, and the view is at least as tall as heightForWidth asks for
    // its width.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << "the rest is cut at the end of the second line";
    EXPECT_EQ(longPill->width(), 392);
    EXPECT_GE(longPill->height(), 50);
    EXPECT_GE(longText->height(), longText->heightForWidth(longText->width()));
}

// A message on two lines shares its words between them: none leaves a short word alone below
// ("…returned an error — try / again."). Every message the pill can show, with its Retry or not.
TEST(PillViewTest, NoErrorMessageLeavesAShortWordAloneOnItsSecondLine)
{
    int twoLines = 0;
    // Every failure reason is shown with its own retry flag; joining the visible lines with spaces
    // must give back the whole message, so wrapping moved words without cutting any.
    for (const RecordingFailureReason reason : allRecordingFailureReasons) {
        const QString message = FailureReason::message(reason);
        auto pill = makePill(PillState::error(message, FailureReason::isRetryable(reason)));
        auto *text = contentAs<ErrorPillContent>(*pill)->messageView();
        const QStringList lines = text->visibleLines(text->width());
        ASSERT_FALSE(lines.isEmpty()) << message.toStdString();
        EXPECT_EQ(lines.join(u' '), message) << "nothing cut";
        if (lines.size() < 2)
            continue;
        ++twoLines;
        // The last line passes when it holds more than one word or a single word longer than 8
        // characters; a pill with two lines is 51 tall.
        EXPECT_TRUE(lines.last().contains(u' ') || lines.last().size() > 8) << lines.join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(pill->height(), 51) << message.toStdString();
    }
    // If fewer than 5 messages wrap, the balance check above covers too little to mean much.
    EXPECT_GE(twoLines, 5) << "the table no longer shows wrapping";
    Screenshot::save(makePill(PillState::error(FailureReason::message(RecordingFailureReason::providerError), true)).get(),
                     QStringLiteral("pill-error-provider"));
}

// The expanded result's notice wraps balanced too.
TEST(PillViewTest, TheNoNarrationNoticeLeavesNoShortWordAlone)
{
    auto silent = makePill(PillState::resultExpanded(), true);
    auto *notice = contentAs<ResultPillContent>(*silent)->notice()->findChild<QLabel *>();
    ASSERT_NE(notice, nullptr);
    // WrappedLines::of gives the notice label's laid-out lines; requiring at least 2 keeps the
    // check meaningful, and loneWords over the whole pill must find none.
    ASSERT_GE(WrappedLines::of(*notice).size(), 2) << "the notice no longer wraps";
    EXPECT_EQ(WrappedLines::loneWords(*silent), QStringList());
}

TEST(PillViewTest, ExpandedResultShowsThePromptPane)
{
    auto compact = makePill(PillState::resultCompact());
    auto *compactContent = contentAs<ResultPillContent>(*compact);
    // The compact result builds no markdown view at all.
    EXPECT_EQ(compactContent->markdownView(), nullptr) << "collapsed, the pane is absent";

    auto plain = makePill(PillState::resultExpanded(), false);
    auto *content = contentAs<ResultPillContent>(*plain);
    ASSERT_NE(content->markdownView(), nullptr);
    // Expanded, the pane is 720 wide at x = 20 in a 760-wide pill, so 20 + 720 + 20 = 760, and the
    // prompt view is 420 tall. With narration the notice is hidden and the icon green; without it
    // the notice shows, the icon turns amber and the pill gets taller but stays 760 wide.
    EXPECT_EQ(content->markdownView()->height(), 420);
    EXPECT_EQ(content->markdownView()->markdownText(), kPrompt);
    EXPECT_FALSE(content->notice()->isVisible());
    EXPECT_EQ(content->statusIcon()->color(), Palette::green());
    auto *pane = content->findChild<QWidget *>(QStringLiteral("promptPane"));
    EXPECT_EQ(pane->width(), 720);
    EXPECT_EQ(pane->mapTo(plain.get(), QPoint(0, 0)).x(), 20);
    EXPECT_EQ(plain->height() - (pane->mapTo(plain.get(), QPoint(0, 0)).y() + pane->height()), 20) << "padded 20 at the bottom";

    auto silent = makePill(PillState::resultExpanded(), true);
    auto *silentContent = contentAs<ResultPillContent>(*silent);
    EXPECT_TRUE(silentContent->notice()->isVisible());
    EXPECT_EQ(silentContent->statusIcon()->color(), Palette::amber());
    EXPECT_GT(silent->height(), plain->height()) << "the notice adds to the pill's height";
    EXPECT_EQ(silent->width(), 760);
}

// Where the screen leaves less room than 760 by its content's height (at twice the scale: 720 by
// 450 and 640 by 360 less the pill's margins), the expanded pill is laid out in that room: the pane
// narrows, the prompt's area gets lower and still scrolls, and the header is whole.
TEST(PillViewTest, AnExpandedResultIsLaidOutInTheRoomTheScreenHas)
{
    // Both rooms are narrower than 760, and each runs with and without the notice, which adds
    // height; a 60-line prompt makes sure the shrunken area must scroll.
    for (const QSize room : {QSize(672, 402), QSize(592, 312)}) {
        for (const bool noNarration : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1x%2%3").arg(room.width()).arg(room.height()).arg(noNarration ? " no narration" : "").toStdString());
            auto pill = makePill(PillState::resultExpanded(), noNarration);
            QStringList lines;
            for (int i = 1; i <= 60; ++i)
                lines.append(QStringLiteral("%1. Step number %1").arg(i));
            pill->setGeneratedPrompt(lines.join(QLatin1Char('\n')));
            // After setRoom the size hint must fit the room: its width equals the room's and its
            // height is at most the room's.
            pill->setRoom(room);
            pill->resize(pill->sizeHint());
            EXPECT_EQ(pill->width(), room.width());
            EXPECT_LE(pill->height(), room.height());
            auto *content = contentAs<ResultPillContent>(*pill);
            auto *pane = content->findChild<QWidget *>(QStringLiteral("promptPane"));
            const QRect paneRect(pane->mapTo(pill.get(), QPoint(0, 0)), pane->size());
            EXPECT_EQ(paneRect.left(), 20);
            // The pane keeps 20 pixels on each side, e.g. 672 − 40 = 632; QRect::bottom is top +
            // height − 1, hence the − 1 when measuring the 20-pixel gap below.
            EXPECT_EQ(paneRect.width(), room.width() - 40);
            EXPECT_EQ(pill->height() - paneRect.bottom() - 1, 20) << "padded 20 at the bottom";
            auto *view = content->markdownView();
            // The prompt area is lower than kPromptAreaHeight but never lower than
            // kMinimumPromptAreaHeight, and its scroll bar still has range.
            EXPECT_LT(view->height(), ResultPillContent::kPromptAreaHeight);
            EXPECT_GE(view->height(), ResultPillContent::kMinimumPromptAreaHeight);
            EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
            // Copy and dismiss must lie wholly inside the pill, so the header is not clipped.
            for (QWidget *control : {static_cast<QWidget *>(content->copyButton()), static_cast<QWidget *>(content->dismissButton())}) {
                const QRect shown(control->mapTo(pill.get(), QPoint(0, 0)), control->size());
                EXPECT_TRUE(pill->rect().contains(shown)) << control->objectName().toStdString();
            }
        }
    }
    // Room enough: 760 wide with the 420-high area, as ever.
    auto roomy = makePill(PillState::resultExpanded());
    // 1392 × 852 exceeds the needed size, so the usual 760 width and 420-high area apply.
    roomy->setRoom(QSize(1392, 852));
    roomy->resize(roomy->sizeHint());
    EXPECT_EQ(roomy->width(), 760);
    EXPECT_EQ(contentAs<ResultPillContent>(*roomy)->markdownView()->height(), 420);
}

TEST(PillViewTest, CopyConfirmationLastsFromTheLastPress)
{
    ManualAnimationClock clock;
    ManualTimerSource timers;
    // Built directly with a 1000 ms confirmation and the manual timer source, so the timeout fires
    // only when the test advances the timers.
    ResultPillContent content(false, kPrompt, false, nullptr, 1000ms, &timers);
    content.resize(392, 50);
    content.show();
    QSignalSpy copies(&content, &ResultPillContent::copyRequested);
    // Advances the timers and the animation clock together, so the confirmation timeout and the
    // colour fades stay in step.
    const auto wait = [&](std::chrono::milliseconds time) {
        timers.advance(time);
        clock.advance(time);
    };

    QTest::mouseClick(content.copyButton(), Qt::LeftButton);
    EXPECT_EQ(copies.count(), 1);
    EXPECT_TRUE(content.isShowingCopied());
    EXPECT_EQ(content.copyButton()->text(), QStringLiteral("Copied"));
    EXPECT_EQ(content.copyButton()->symbol(), SystemSymbol::Name::checkmark);

    wait(300ms);
    EXPECT_TRUE(content.isShowingCopied());
    EXPECT_EQ(content.copyButton()->fill(), Palette::green()) << "the fade of 0.15 s is over";
    EXPECT_EQ(content.copyButton()->foreground(), Palette::white());
    // Timeline: first press at 0 and second at 300 ms; 999 ms later, at 1299 ms, Copied still
    // shows because the second press restarted the 1000 ms period, which ends at 1300 ms, where
    // one more millisecond brings back Copy. The fill then fades back to white over 150 ms, and no
    // timers remain pending.
    QTest::mouseClick(content.copyButton(), Qt::LeftButton);
    EXPECT_EQ(copies.count(), 2);
    wait(999ms);
    EXPECT_TRUE(content.isShowingCopied()) << "a second press restarts the confirmation";
    EXPECT_EQ(content.copyButton()->fill(), Palette::green());

    wait(1ms);
    EXPECT_FALSE(content.isShowingCopied());
    EXPECT_EQ(content.copyButton()->text(), QStringLiteral("Copy"));
    wait(150ms);
    EXPECT_EQ(content.copyButton()->fill(), Palette::white());
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST(PillViewTest, CopySymbolAndTitleCrossFadeWithTheColours)
{
    ManualAnimationClock clock;
    ResultPillContent content(false, kPrompt, false, nullptr);
    content.resize(392, 50);
    content.show();
    CapsuleButton *copy = content.copyButton();
    // Taken before the press, to compare with the widths during and after the cross-fade.
    const int copyWidth = copy->sizeHint().width();
    QTest::mouseClick(copy, Qt::LeftButton);
    // Halfway through the fade of 0.15 s the old and new labels both show, and the capsule is
    // between widths.
    clock.advance(75ms);
    // At 75 ms of the 150 ms fade, progress must lie strictly between 0.2 and 0.8; at 150 ms it is
    // exactly 1.0 and the fill has reached green.
    const qreal p = copy->crossfadeProgress();
    EXPECT_GT(p, 0.2);
    EXPECT_LT(p, 0.8);
    EXPECT_NE(copy->fill(), Palette::white()) << "label, width and colours change together";
    EXPECT_NE(copy->fill(), Palette::green());
    EXPECT_GT(copy->sizeHint().width(), copyWidth);
    clock.advance(75ms);
    EXPECT_EQ(copy->crossfadeProgress(), 1.0);
    EXPECT_EQ(copy->fill(), Palette::green());
    EXPECT_GT(copy->sizeHint().width(), copyWidth) << "\"Copied\" is wider";
}

TEST(PillViewTest, PillCopyConfirmsForOnePointSixSecondsAndExpandingStartsFresh)
{
    auto pill = makePill(PillState::resultCompact());
    QTest::mouseClick(contentAs<ResultPillContent>(*pill)->copyButton(), Qt::LeftButton);
    auto *content = contentAs<ResultPillContent>(*pill);
    EXPECT_TRUE(content->isShowingCopied());
    // Inside the pill the confirmation lasts 1600 ms; after switching to the expanded state the
    // content shows Copy and is not confirming.
    EXPECT_EQ(content->copyConfirmation(), 1600ms);

    pill->setState(PillState::resultExpanded());
    auto *expanded = contentAs<ResultPillContent>(*pill);
    EXPECT_FALSE(expanded->isShowingCopied());
    EXPECT_EQ(expanded->copyButton()->text(), QStringLiteral("Copy"));
}

TEST(PillViewTest, DismissButtonLightsUpUnderThePointer)
{
    auto pill = makePill(PillState::resultCompact());
    auto *dismiss = contentAs<ResultPillContent>(*pill)->dismissButton();
    ManualAnimationClock clock;
    // Enter at (13, 13) inside the dismiss button; one second on the clock takes the hover
    // progress all the way to 1, and after Leave another second takes it back to 0.
    QEnterEvent enter(QPointF(13, 13), QPointF(13, 13), dismiss->mapToGlobal(QPointF(13, 13)));
    QCoreApplication::sendEvent(dismiss, &enter);
    EXPECT_TRUE(dismiss->isHovering());
    clock.advance(1s);
    EXPECT_EQ(dismiss->hoverProgress(), 1.0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(dismiss, &leave);
    clock.advance(1s);
    EXPECT_EQ(dismiss->hoverProgress(), 0.0);
}

TEST(PillViewTest, WritesScreenshotsOfEveryState)
{
    ManualAnimationClock clock;
    for (const NamedState &s : kStates) {
        auto pill = makePill(s.state, false);
        // Let the level meter and the copy look settle.
        clock.advance(150ms);
        EXPECT_FALSE(Screenshot::save(pill.get(), QStringLiteral("pill-") + QString::fromLatin1(s.name)).isEmpty()) << s.name;
    }
    auto silent = makePill(PillState::resultExpanded(), true);
    EXPECT_FALSE(Screenshot::save(silent.get(), QStringLiteral("pill-resultExpanded-noNarration")).isEmpty());
    auto compactSilent = makePill(PillState::resultCompact(), true);
    // A compact result without narration, with copy pressed and 250 ms advanced, past the 150 ms
    // fade, so the screenshot shows the settled Copied look.
    QTest::mouseClick(contentAs<ResultPillContent>(*compactSilent)->copyButton(), Qt::LeftButton);
    clock.advance(250ms);
    EXPECT_FALSE(Screenshot::save(compactSilent.get(), QStringLiteral("pill-resultCompact-copied-noNarration")).isEmpty());
}

TEST(PillViewTest, LongPromptScrollsInsideAFixedArea)
{
    auto pill = makePill(PillState::resultExpanded());
    const QSize before = pill->size();
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines.append(QStringLiteral("%1. Step number %1").arg(i));
    pill->setGeneratedPrompt(lines.join(QLatin1Char('\n')));
    // The size hint with a 200-line prompt keeps the pill's earlier size; the 420-high view
    // scrolls instead, with its scroll bar visible and a positive maximum.
    pill->resize(pill->sizeHint());
    EXPECT_EQ(pill->size(), before) << "the pill does not grow with the prompt";
    auto *view = contentAs<ResultPillContent>(*pill)->markdownView();
    EXPECT_EQ(view->height(), 420);
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
}
