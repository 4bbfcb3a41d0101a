/*
 * Checks BalancedWrap::width against a simple model. Words have given widths, sit 5 apart and are
 * wrapped greedily, and each line is 10 high. For each case the test checks the width returned,
 * checks that it gives no more lines than the available width does, and counts the words left on
 * the last line.
 */
#include "widgets/BalancedWrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {
// Greedy wrapping of words of the given widths, 5 apart, 10 high a line: the lines at `width`.
std::vector<std::vector<int>> wrap(const std::vector<int> &words, int width)
{
    std::vector<std::vector<int>> lines;
    int used = 0;
    for (int word : words) {
        // A word joins the current line only if the line plus the 5 gap plus the word fits.
        // Otherwise it starts a new line, even when the word alone is wider than width.
        if (!lines.empty() && used + 5 + word <= width) {
            lines.back().push_back(word);
            used += 5 + word;
        } else {
            lines.push_back({word});
            used = word;
        }
    }
    return lines;
}

TEST(BalancedWrap, TheNarrowestWidthThatTakesNoMoreLines)
{
    struct Case
    {
        const char *name;
        std::vector<int> words;
        int available;
        int expected;
        // Words on the last line at that width.
        size_t lastLineWords;
    };
    // Example, "a short last word": at 170 the lines are [50,50,50] (160) and [20]. At 105 they
    // are [50,50] and [50,20], still two lines. At 104 there would be three lines, so 105 is
    // expected, with 2 words last. In the last case the one word is wider than the box, and the
    // box width is returned.
    const Case cases[] = {
        {"one line: as wide as its words", {30, 40}, 200, 75, 2},
        {"a short last word joins the line before it", {50, 50, 50, 20}, 170, 105, 2},
        {"three lines share the words", {30, 50, 20, 60, 40, 30, 20}, 120, 100, 3},
        {"even lines stay as they are", {60, 60, 60, 60}, 125, 125, 2},
        {"a word wider than the box: the box", {300}, 200, 200, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int widest = 0;
        for (int word : c.words)
            widest = std::max(widest, word);
        const auto heightAt = [&c](int width) { return int(wrap(c.words, width).size()) * 10; };
        const int width = BalancedWrap::width(c.available, widest, heightAt);
        EXPECT_EQ(width, c.expected);
        EXPECT_EQ(heightAt(width), heightAt(c.available)) << "no more lines";
        EXPECT_EQ(wrap(c.words, width).back().size(), c.lastLineWords);
    }
}
} // namespace
