/*
 * Checks MarkdownHighlighting::highlights against a table of texts, each paired with the exact
 * list of highlights it should yield, where a highlight is an offset into the whole text, a length
 * and a kind.
 */
#include "status/MarkdownHighlighting.h"

#include <gtest/gtest.h>

namespace {
using Kind = MarkdownHighlight::Kind;
constexpr Kind H = Kind::headingMarker;
constexpr Kind N = Kind::listNumber;

struct Case
{
    const char *name;
    QString text;
    QList<MarkdownHighlight> expected;
};
} // namespace

TEST(MarkdownHighlightingTest, MarksHeadingMarkersAndLeadingListNumbersOnly)
{
    // Traced examples: in "### Steps" the first "## " begins at offset 1, giving {1, 3, H}; in "##
    // A\n\n2. B\nx ## y" the first line is offsets 0 to 4 and the blank line is 5, so "2." starts
    // at 6 and "x ## y" at 11, putting its marker at 13. Within one line the heading marker is
    // listed before the number.
    const Case cases[] = {
        {"empty text", QString(), {}},
        {"plain text", QStringLiteral("Summary"), {}},
        {"heading marks only the marker", QStringLiteral("## Summary"), {{0, 3, H}}},
        {"deeper heading marks the first \"## \"", QStringLiteral("### Steps"), {{1, 3, H}}},
        {"marker in the middle of a line", QStringLiteral("Use ## for headings"), {{4, 3, H}}},
        {"only the first marker of a line", QStringLiteral("## a ## b"), {{0, 3, H}}},
        {"\"##\" without a space is no marker", QStringLiteral("##Summary"), {}},
        {"list number", QStringLiteral("12. Do this"), {{0, 3, N}}},
        {"number in a decimal", QStringLiteral("1.5 seconds"), {{0, 2, N}}},
        {"indented number", QStringLiteral("  1. indented"), {}},
        {"parenthesised number", QStringLiteral("1) item"), {}},
        {"number and heading on one line", QStringLiteral("1. ## both"), {{3, 3, H}, {0, 2, N}}},
        {"digits of another script", QStringLiteral("٣. item"), {{0, 2, N}}},
        {"offsets run across lines", QStringLiteral("## A\n\n2. B\nx ## y"), {{0, 3, H}, {6, 2, N}, {13, 3, H}}},
        {"a final line feed adds an empty line", QStringLiteral("1.\n"), {{0, 2, N}}},
        {"a number after a line feed only", QStringLiteral("a 1.\n1."), {{5, 2, N}}},
    };
    // The lists are compared whole, order included, so each case must list its highlights in the
    // order shown.
    for (const Case &c : cases)
        EXPECT_EQ(MarkdownHighlighting::highlights(c.text), c.expected) << c.name;
}
