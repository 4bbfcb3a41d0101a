/*
 * Table-driven checks of Text's string helpers: two trims that differ only in which newline
 * characters they remove, length and prefix counted in grapheme clusters rather than UTF-16 units,
 * minutes:seconds formatting of a double that stays defined for negative, NaN and infinite input,
 * and two treatments of bidirectional controls, one that wraps text in an isolate and strips
 * controls and one that makes each control visible as its code point.
 */
#include "common/Text.h"

#include <QList>

#include <limits>

#include <gtest/gtest.h>

namespace {
// An input with the expected results of trimmingWhitespace and trimmingWhitespaceAndNewlines.
struct TrimCase
{
    QString input;
    QString whitespace;
    QString whitespaceAndNewlines;
};
} // namespace

TEST(TextTest, TrimmingSetsDifferOnlyInTheNewlineCharacters)
{
    const QString nbsp = QStringLiteral("\u00A0");
    const QString ideographicSpace = QStringLiteral("\u3000");
    // Both trims drop spaces, tabs, U+00A0 and U+3000; only the second also drops CR, LF, U+000B,
    // U+000C, U+0085, U+2028 and U+2029, so space, newline, space, tab keeps just the newline
    // under the first and becomes empty under the second.
    const QList<TrimCase> cases = {
        {QStringLiteral("  hello \n"), QStringLiteral("hello \n"), QStringLiteral("hello")},
        {QStringLiteral("\thello\t"), QStringLiteral("hello"), QStringLiteral("hello")},
        {nbsp + ideographicSpace + QStringLiteral("a b") + nbsp, QStringLiteral("a b"), QStringLiteral("a b")},
        {QStringLiteral("\r\nx\u000B\u000C"), QStringLiteral("\r\nx\u000B\u000C"), QStringLiteral("x")},
        {QStringLiteral("\u0085x\u2028\u2029"), QStringLiteral("\u0085x\u2028\u2029"), QStringLiteral("x")},
        // Zero-width space is a format character, not a separator: it stays.
        {QStringLiteral("\u200Bx "), QStringLiteral("\u200Bx"), QStringLiteral("\u200Bx")},
        {QStringLiteral(" \n \t"), QStringLiteral("\n"), QString()},
        {QString(), QString(), QString()},
    };
    for (const TrimCase &c : cases) {
        EXPECT_EQ(Text::trimmingWhitespace(c.input), c.whitespace) << c.input.toStdString();
        EXPECT_EQ(Text::trimmingWhitespaceAndNewlines(c.input), c.whitespaceAndNewlines) << c.input.toStdString();
    }
}

TEST(TextTest, LengthsCountGraphemeClusters)
{
    // Sequences made of several code units, such as a surrogate pair, a ZWJ-joined family or CR
    // LF, each count as one.
    const QList<std::pair<QString, qsizetype>> cases = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("e\u0301"), 1},                          // letter + combining accent
        {QStringLiteral("\r\n"), 1},                             // CR LF is one character
        {QStringLiteral("\U0001F1E9\U0001F1EA"), 1},             // a flag: two regional indicators
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1}, // family joined by ZWJ
        {QStringLiteral("\U0001F44D\U0001F3FD!"), 2},            // emoji with skin tone, then "!"
    };
    for (const auto &[text, length] : cases)
        EXPECT_EQ(Text::graphemeCount(text), length) << text.toStdString();
}

TEST(TextTest, PrefixNeverSplitsACluster)
{
    // a, a flag of two regional indicators, e with a combining accent, and z: four clusters in
    // eight UTF-16 units.
    const QString text = QStringLiteral("a\U0001F1E9\U0001F1EAe\u0301z");
    EXPECT_EQ(Text::graphemePrefix(text, 2), QStringLiteral("a\U0001F1E9\U0001F1EA"));
    EXPECT_EQ(Text::graphemePrefix(text, 3), QStringLiteral("a\U0001F1E9\U0001F1EAe\u0301"));
    // A count past the four clusters returns the whole text, and zero returns an empty string.
    EXPECT_EQ(Text::graphemePrefix(text, 10), text);
    EXPECT_EQ(Text::graphemePrefix(text, 0), QString());
}

TEST(TextTest, MinutesAndSecondsOfWholeSeconds)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Fractions are dropped, so 125.5 gives 125 s, which is 2:05, and minutes never roll into
    // hours: 3725 gives 62:05. Negative values, -0, NaN and -infinity all give 0:00. Infinity and
    // 1e30 clamp to 9223372036854775807 s, which is 153722867280912930 minutes and 7 s.
    const struct
    {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "0:00"},      {0.99, "0:00"},    {2.0, "0:02"},    {59.9, "0:59"},
        {59.99, "0:59"},  {60, "1:00"},      {61, "1:01"},     {125.5, "2:05"},
        {185, "3:05"},    {600, "10:00"},    {605, "10:05"},   {3725, "62:05"},
        {-1.5, "0:00"},   {-61, "0:00"},     {-0.0, "0:00"},   {nan, "0:00"},
        {-infinity, "0:00"},
        // Never recorded, but never undefined either: clamped to 2^63 - 1 seconds.
        {infinity, "153722867280912930:07"},
        {1e30, "153722867280912930:07"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text::minutesSeconds(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(TextTest, DirectionIsolatedWrapsAndDropsDirectionControls)
{
    const QString fsi = QStringLiteral("\u2068");
    const QString pdi = QStringLiteral("\u2069");
    // Embeddings and overrides U+202A to U+202E, and isolates U+2066 to U+2069, are removed from
    // inside so none can end or bend the outer FSI/PDI pair, and the override case reads in stored
    // order; marks U+200E and U+200F are kept, and empty input gets no wrapper.
    const struct
    {
        const char *name;
        QString text;
        QString expected;
    } cases[] = {
        {"empty stays empty", QString(), QString()},
        {"plain text", QStringLiteral("Fix the login form"), fsi + QStringLiteral("Fix the login form") + pdi},
        {"right-to-left letters keep their own direction", QStringLiteral("\u05E9\u05DC\u05D5\u05DD 42"),
         fsi + QStringLiteral("\u05E9\u05DC\u05D5\u05DD 42") + pdi},
        {"an override shows nothing reversed", QStringLiteral("Invoice \u202Efdp.exe"), fsi + QStringLiteral("Invoice fdp.exe") + pdi},
        {"every embedding and override", QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u202Ef"), fsi + QStringLiteral("abcdef") + pdi},
        {"a stray end of isolate cannot close ours early", QStringLiteral("x\u2069\u2066y\u2067\u2068z"), fsi + QStringLiteral("xyz") + pdi},
        {"marks stay: they bend nothing beyond themselves", QStringLiteral("a\u200Fb\u200E"), fsi + QStringLiteral("a\u200Fb\u200E") + pdi},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text::directionIsolated(c.text), c.expected) << c.name;
}

TEST(TextTest, DirectionControlsShownAsTheirCodes)
{
    // Every embedding, override, isolate and mark, U+061C included, becomes its code in angle
    // brackets, while nearby code points such as U+200D, U+2029, U+202F, U+2065 and U+206A pass
    // through unchanged.
    const struct
    {
        const char *name;
        QString text;
        QString expected;
    } cases[] = {
        {"empty", QString(), QString()},
        {"plain text is left as it is", QStringLiteral("Run `rm -rf build/`"), QStringLiteral("Run `rm -rf build/`")},
        {"right-to-left letters are no controls", QStringLiteral("\u05E9\u05DC\u05D5\u05DD 42"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD 42")},
        {"an override and its end", QStringLiteral("Invoice \u202Efdp.exe\u202C now"), QStringLiteral("Invoice ⟨U+202E⟩fdp.exe⟨U+202C⟩ now")},
        {"every embedding and override", QStringLiteral("\u202A\u202B\u202C\u202D\u202E"),
         QStringLiteral("⟨U+202A⟩⟨U+202B⟩⟨U+202C⟩⟨U+202D⟩⟨U+202E⟩")},
        {"every isolate", QStringLiteral("a\u2066b\u2067c\u2068d\u2069"), QStringLiteral("a⟨U+2066⟩b⟨U+2067⟩c⟨U+2068⟩d⟨U+2069⟩")},
        {"the marks", QStringLiteral("\u200F1 - 2\u200E\u061C"), QStringLiteral("⟨U+200F⟩1 - 2⟨U+200E⟩⟨U+061C⟩")},
        {"neighbours are no controls", QStringLiteral("\u200D\u2029\u202F\u2065\u206A"), QStringLiteral("\u200D\u2029\u202F\u2065\u206A")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text::directionControlsShown(c.text), c.expected) << c.name;
}
