/*
 * Checks the small views used by the status pill and the detail view. These are the waveform bar
 * geometry, the pulsing dot's opacity curve, and the markdown view that styles markers while
 * showing the text as written. The markdown tests also cover direction-control characters, which
 * are shown as visible codes but copied back as the original characters. They cover line-end
 * handling, and the paging of long prompts in parts of kPartLength characters. A "Show more"
 * button in ResultPillContent and scrolling in LongPlainTextView load the next part.
 */
#include "status/HighlightedMarkdownView.h"
#include "status/ResultPillContent.h"
#include "status/TextButton.h"
#include "support/QtPrinters.h"
#include "widgets/LongPlainTextView.h"
#include "widgets/Palette.h"
#include "widgets/PulsingDot.h"
#include "widgets/WaveformView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

TEST(WaveformViewTest, BarsScaleWithLevelAndSilenceStillShows)
{
    // Bars and gaps are both 2 wide and the row is 16 high. A bar's height is its level times 16
    // with a floor of 2, so 0.5 gives 8 and 1.5 gives 24.
    WaveformView view({0.0, 0.5, 1.0, 1.5}, Palette::white(), 2, 2, 16);
    const QList<QRectF> bars = view.barRects();
    ASSERT_EQ(bars.size(), 4);
    EXPECT_EQ(bars[0].height(), 2) << "a silent bar is 2 high";
    EXPECT_EQ(bars[1].height(), 8);
    EXPECT_EQ(bars[2].height(), 16);
    EXPECT_EQ(bars[3].height(), 24) << "levels are not clamped";
    for (const QRectF &bar : bars) {
        EXPECT_EQ(bar.width(), 2);
        EXPECT_EQ(bar.center().y(), 8) << "bars are centred in the row";
    }
    EXPECT_EQ(bars[1].left(), 4);
    // The width counts four bars and three gaps: 4 * 2 + 3 * 2 = 14. Bar n starts at n * 4, which
    // is why bar 1 starts at 4.
    EXPECT_EQ(view.sizeHint(), QSize(14, 16));

    WaveformView empty({}, Palette::white(), 2, 2, 16);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 16)) << "no bars: an empty row of the full height";
}

TEST(PulsingDotTest, BreathesBetweenFullAndSixTenthsEvery2_4Seconds)
{
    // The opacity goes from 1.0 at 0 ms to 0.6 at 1200 ms and back to 1.0 at 2400 ms. The curve
    // mirrors itself, so 300 ms and 2100 ms (2400 - 300) give the same value. Easing keeps 100 ms
    // above 0.99.
    EXPECT_DOUBLE_EQ(PulsingDot::opacityAt(0), 1.0);
    EXPECT_NEAR(PulsingDot::opacityAt(1200), 0.6, 1e-9);
    EXPECT_NEAR(PulsingDot::opacityAt(600), 0.8, 1e-3) << "ease-in-out is symmetric about the middle";
    EXPECT_DOUBLE_EQ(PulsingDot::opacityAt(2400), 1.0);
    EXPECT_NEAR(PulsingDot::opacityAt(300), PulsingDot::opacityAt(2100), 1e-9) << "auto-reverse";
    EXPECT_GT(PulsingDot::opacityAt(100), 0.99) << "slow start";

    PulsingDot dot(Palette::recordingRed(), 8);
    EXPECT_FALSE(dot.isPulsing());
    EXPECT_EQ(dot.opacity(), 1.0);
    // The pulse starts only when the dot is shown. Before that it stays at full opacity.
    dot.show();
    EXPECT_TRUE(dot.isPulsing());
}

TEST(HighlightedMarkdownViewTest, ShowsTheTextAsWrittenWithMarkersStyled)
{
    const QString text = QStringLiteral("## Summary\n\n12. Do this");
    HighlightedMarkdownView view(text);
    QTextDocument *doc = view.document();
    // The layout is "## " at 0-2, "Summary" at 3-9, line feeds at 10 and 11, and "12. " at 12-15.
    // The cursor helper reads the character at the given position, which is why it adds one.
    EXPECT_EQ(doc->blockCount(), 3) << "two line feeds in a row leave an empty middle line";
    EXPECT_EQ(view.toPlainText(), text);
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_TRUE(view.textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

    const auto formatAt = [doc](int position) {
        QTextCursor cursor(doc);
        cursor.setPosition(position + 1); // the format of the character before the cursor
        return cursor.charFormat();
    };
    EXPECT_EQ(formatAt(0).foreground().color(), Palette::white());
    EXPECT_EQ(formatAt(0).font().weight(), QFont::Bold);
    // The space after "##" is styled with the marker, but the space after "12." at 15 is plain
    // text.
    EXPECT_EQ(formatAt(2).foreground().color(), Palette::white()) << "the space belongs to the marker";
    EXPECT_EQ(formatAt(3).foreground().color(), Palette::textPrimary()) << "the heading's words stay plain";
    EXPECT_EQ(formatAt(3).font().weight(), QFont::Normal);
    EXPECT_EQ(formatAt(12).foreground().color(), Palette::amber());
    EXPECT_EQ(formatAt(14).foreground().color(), Palette::amber()) << "the full stop belongs to the number";
    EXPECT_EQ(formatAt(15).foreground().color(), Palette::textPrimary());
    EXPECT_EQ(formatAt(16).font().pixelSize(), 12);

    HighlightedMarkdownView empty{QString()};
    EXPECT_TRUE(empty.toPlainText().isEmpty());
}

TEST(HighlightedMarkdownViewTest, DirectionControlsAreShownNotApplied)
{
    // The directional overrides must not reorder what is shown. The view replaces each one with a
    // visible code, while markdownText keeps the original characters.
    const QString prompt = QStringLiteral("## Run \u202Ehs.llatsni\u202C\n1. \u200Fnow");
    HighlightedMarkdownView view(prompt);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("## Run ⟨U+202E⟩hs.llatsni⟨U+202C⟩\n1. ⟨U+200F⟩now"));
    EXPECT_EQ(view.markdownText(), prompt) << "what is copied";
    QTextCursor cursor(view.document()->findBlockByNumber(1));
    cursor.setPosition(cursor.position() + 1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), Palette::amber()) << "the list number is still marked";
}

TEST(HighlightedMarkdownViewTest, ACopiedSelectionGivesThePromptsOwnText)
{
    const QString prompt = QStringLiteral("## Run \u202Ehs.llatsni\u202C\r\n1. \u200Fnow");
    HighlightedMarkdownView view(prompt);
    const QString shown = view.toPlainText();
    // The selection is made in shown positions, that is in the text with codes and line feeds, and
    // not in the prompt's own positions.
    const auto select = [&](const QString &part) {
        QTextCursor cursor(view.document());
        cursor.setPosition(int(shown.indexOf(part)));
        cursor.setPosition(int(shown.indexOf(part) + part.size()), QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    };
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Both copy routes, the key and the standard menu's "edit-copy" action, must give the same
    // result.
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"Ctrl+C", [&] { QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier); }},
        {"the context menu", [&] {
             std::unique_ptr<QMenu> menu(view.createStandardContextMenu());
             QAction *copy = menu->findChild<QAction *>(QStringLiteral("edit-copy"));
             ASSERT_NE(copy, nullptr);
             copy->trigger();
         }},
    };
    for (const auto &[name, copy] : ways) {
        SCOPED_TRACE(name);
        select(QStringLiteral("Run ⟨U+202E⟩hs.llatsni⟨U+202C⟩\n1. ⟨U+200F⟩"));
        clipboard->clear();
        copy();
        EXPECT_EQ(clipboard->text(), QStringLiteral("Run \u202Ehs.llatsni\u202C\r\n1. \u200F"));
        // The selection ends inside a code. The copy still gives the whole character that the code
        // stands for.
        select(QStringLiteral("llatsni⟨U+2"));
        copy();
        EXPECT_EQ(clipboard->text(), QStringLiteral("llatsni\u202C")) << "a code partly selected stands for its character";
    }

    // Across the parts of a long prompt: the line a part cuts is not broken in the copy.
    const QString longPrompt = QString(HighlightedMarkdownView::kPartLength + 10, u'x') + QStringLiteral("\u202E!");
    // The override falls in the second part, so the copy must join both parts with nothing lost at
    // the cut.
    HighlightedMarkdownView longView(longPrompt);
    longView.showMore();
    ASSERT_FALSE(longView.hasMore());
    longView.selectAll();
    longView.copy();
    EXPECT_EQ(clipboard->text(), longPrompt);
}

TEST(LongTextViewsTest, ACrLfLineEndAtThePartsCutIsShownAsOneBreakAndCopiedWhole)
{
    // A line as long as a part, ended by CR LF right at the cut: both views show one break where
    // the line ends and copy both characters of it.
    const qsizetype part = HighlightedMarkdownView::kPartLength;
    static_assert(HighlightedMarkdownView::kPartLength == LongPlainTextView::kPartLength);
    // The CR sits at index part - 1 and the LF at index part, so the cut falls between the two
    // characters of one line end.
    const QString prompt = QString(part - 1, u'x') + QStringLiteral("\r\nnext");
    const QString shown = QString(part - 1, u'x') + QStringLiteral("\nnext");
    QClipboard *clipboard = QGuiApplication::clipboard();

    HighlightedMarkdownView pill(prompt);
    pill.showMore();
    ASSERT_FALSE(pill.hasMore());
    EXPECT_EQ(pill.toPlainText(), shown);
    pill.selectAll();
    clipboard->clear();
    pill.copy();
    EXPECT_EQ(clipboard->text(), prompt);

    LongPlainTextView detail;
    detail.resize(400, 300);
    detail.show();
    detail.setText(prompt);
    // Scrolling to the bottom makes the plain view load the rest, and the assertion checks that
    // everything is then shown.
    detail.verticalScrollBar()->setValue(detail.verticalScrollBar()->maximum());
    ASSERT_EQ(detail.shownLength(), prompt.size());
    EXPECT_EQ(detail.toPlainText(), shown);
    detail.selectAll();
    clipboard->clear();
    detail.copy();
    EXPECT_EQ(clipboard->text(), prompt);
}

TEST(HighlightedMarkdownViewTest, MarkersLandOnTheRightCharactersWhateverTheLineEnds)
{
    // The same prompt with either kind of line end: the markers sit on the same shown characters.
    for (const QString &lineEnd : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        SCOPED_TRACE(lineEnd == QStringLiteral("\n") ? "LF" : "CRLF");
        // With CR LF each shown line is one character shorter than in the prompt. The marker
        // ranges must still line up with the shown characters.
        const QString text = QStringList{QStringLiteral("## Summary"), QString(), QStringLiteral("12. Do this"),
                                         QStringLiteral("3. ## both")}
                                 .join(lineEnd);
        HighlightedMarkdownView view(text);
        QTextDocument *doc = view.document();
        ASSERT_EQ(doc->blockCount(), 4);
        EXPECT_EQ(view.toPlainText(), QStringLiteral("## Summary\n\n12. Do this\n3. ## both"));
        const auto colourOf = [doc](int block, int column) {
            QTextCursor cursor(doc->findBlockByNumber(block));
            cursor.setPosition(cursor.position() + column + 1);
            return cursor.charFormat().foreground().color();
        };
        EXPECT_EQ(colourOf(0, 2), Palette::white());
        EXPECT_EQ(colourOf(0, 3), Palette::textPrimary());
        EXPECT_EQ(colourOf(2, 0), Palette::amber());
        EXPECT_EQ(colourOf(2, 2), Palette::amber());
        EXPECT_EQ(colourOf(2, 3), Palette::textPrimary());
        // In "3. ## both" the list number and its full stop (columns 0-1) are amber, the space at
        // column 2 is plain, "## " at 3-5 is white, and the words are plain.
        EXPECT_EQ(colourOf(3, 1), Palette::amber());
        EXPECT_EQ(colourOf(3, 2), Palette::textPrimary());
        EXPECT_EQ(colourOf(3, 3), Palette::white());
        EXPECT_EQ(colourOf(3, 5), Palette::white());
        EXPECT_EQ(colourOf(3, 6), Palette::textPrimary());
    }
}

TEST(HighlightedMarkdownViewTest, LongPromptIsShownAPartAtATime)
{
    // Near the answer cap: 12 MB as many lines, and as one line with nowhere to wrap.
    QString lines;
    // Each loop adds a numbered line and a heading line, until the text reaches 12 million
    // characters.
    for (int i = 1; lines.size() < 12'000'000; ++i)
        lines += QStringLiteral("%1. Step number %1 of a long plan\n## Heading\n").arg(i);
    const QString oneLine(12'000'000, u'x');
    constexpr qsizetype part = HighlightedMarkdownView::kPartLength;

    for (const QString &prompt : {lines, oneLine}) {
        SCOPED_TRACE(prompt == lines ? "lines" : "one line");
        ResultPillContent content(true, prompt, false);
        HighlightedMarkdownView *view = content.markdownView();
        EXPECT_EQ(view->markdownText(), prompt) << "the whole prompt stays at hand";
        // The first part ends at a line end when one is available, so it can be shorter than
        // kPartLength but not shorter than half of it.
        EXPECT_GT(view->shownLength(), part / 2);
        EXPECT_LE(view->shownLength(), part);
        EXPECT_EQ(view->toPlainText(), prompt.left(view->shownLength()));
        ASSERT_FALSE(content.showMoreButton()->isHidden());

        const qsizetype first = view->shownLength();
        content.showMoreButton()->click();
        EXPECT_GT(view->shownLength(), first);
        EXPECT_LE(view->shownLength(), 2 * part);
        // A block's length counts its closing separator, hence part + 1. The single
        // 12-million-character line must therefore be split into blocks of at most one part.
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
            EXPECT_LE(block.length(), part + 1) << "no line is laid out longer than a part";
    }
    // Parts end at a line end, and the next part's lines are highlighted as lines.
    ResultPillContent content(true, lines, false);
    HighlightedMarkdownView *view = content.markdownView();
    EXPECT_TRUE(view->toPlainText().endsWith(QLatin1Char('\n')));
    content.showMoreButton()->click();
    // The shown text ends with a line feed, so the last block is empty. The test expects the third
    // block from the end to be a numbered line whose first digit is amber.
    QTextCursor cursor(view->document()->findBlockByNumber(int(view->document()->blockCount()) - 3));
    cursor.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(cursor.charFormat().foreground().color(), Palette::amber());

    // A short prompt is shown whole, with no "Show more"; so is the last part of a long one.
    ResultPillContent shortContent(true, QStringLiteral("## Done"), false);
    EXPECT_EQ(shortContent.markdownView()->shownLength(), 7);
    EXPECT_TRUE(shortContent.showMoreButton()->isHidden());
    // The y's fill exactly one part and the line feed follows at the cut. After "Show more" the
    // whole text must appear once, with no extra empty line.
    const QString twoParts = QString(part, u'y') + QStringLiteral("\nend");
    ResultPillContent two(true, twoParts, false);
    two.showMoreButton()->click();
    EXPECT_EQ(two.markdownView()->shownLength(), twoParts.size());
    EXPECT_EQ(two.markdownView()->toPlainText(), twoParts) << "a line that ends at the cut gets no empty line";
    EXPECT_TRUE(two.showMoreButton()->isHidden());
}
