// What a text view shows of a prompt, mapped back: a selection of the shown text gives the same
// part of the prompt, with its direction controls and line ends as they are.
#include "support/QtPrinters.h"
#include "widgets/ShownText.h"

#include <gtest/gtest.h>

namespace {
// The prompt's part under the first occurrence of `shownPart` in `shown`.
QString sourceUnder(const ShownText &map, const QString &text, const QString &shown, const QString &shownPart)
{
    const qsizetype start = shown.indexOf(shownPart);
    EXPECT_GE(start, 0) << shownPart.toStdString() << " is not shown";
    return map.source(text, start, start + shownPart.size());
}
} // namespace

TEST(ShownTextTest, ASelectionOfWhatIsShownGivesThatPartOfTheText)
{
    const QString text = QStringLiteral("Rename \u202Efdp.exe\u202C now\r\nnext\u200F\nend");
    ShownText map;
    const QString shown = map.append(text, 0, text.size());
    EXPECT_EQ(shown, QStringLiteral("Rename ⟨U+202E⟩fdp.exe⟨U+202C⟩ now\nnext⟨U+200F⟩\nend"));
    EXPECT_EQ(map.length(), shown.size());

    const struct
    {
        const char *name;
        QString selected; // as shown
        QString copied;
    } cases[] = {
        {"plain characters", QStringLiteral("fdp.exe"), QStringLiteral("fdp.exe")},
        {"a code, whole", QStringLiteral("⟨U+202E⟩"), QStringLiteral("\u202E")},
        {"a code cut at either end", QStringLiteral("202E⟩fdp.exe⟨U"), QStringLiteral("\u202Efdp.exe\u202C")},
        {"a CRLF line end", QStringLiteral("now\nnext"), QStringLiteral("now\r\nnext")},
        {"a mark and a line feed", QStringLiteral("⟨U+200F⟩\nend"), QStringLiteral("\u200F\nend")},
        {"everything", shown, text},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sourceUnder(map, text, shown, c.selected), c.copied) << c.name;
    EXPECT_EQ(map.source(text, 3, 3), QString()) << "nothing selected";
    EXPECT_EQ(map.source(text, 0, shown.size() + 50), text) << "a range past the end ends there";
}

TEST(ShownTextTest, LineBreaksOfTheViewsOwnStandForNothing)
{
    // As a view shows a prompt line by line (the line ends as breaks), in two parts with the
    // second line cut between them and put on a line of its own.
    const QString text = QStringLiteral("one\r\ntwo\u2067three");
    ShownText map;
    QString shown = map.append(text, 0, 3);
    map.appendBreak(3, 5);
    shown += QLatin1Char('\n') + map.append(text, 5, 9);
    map.appendBreak(9, 9);
    shown += QLatin1Char('\n') + map.append(text, 9, text.size());
    EXPECT_EQ(shown, QStringLiteral("one\ntwo⟨U+2067⟩\nthree"));
    EXPECT_EQ(map.length(), shown.size());
    EXPECT_EQ(map.source(text, 0, shown.size()), text);
    EXPECT_EQ(sourceUnder(map, text, shown, QStringLiteral("⟩\nth")), QStringLiteral("\u2067th"));
    EXPECT_EQ(sourceUnder(map, text, shown, QStringLiteral("e\nt")), QStringLiteral("e\r\nt"));

    map.clear();
    EXPECT_EQ(map.length(), 0);
    EXPECT_EQ(map.source(text, 0, 4), QString());
}
