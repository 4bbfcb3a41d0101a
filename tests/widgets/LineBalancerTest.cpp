#include "widgets/LineBalancer.h"

#include "support/QtPrinters.h"
#include "support/WrappedLines.h"

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

namespace {
const QString kText = QStringLiteral("Lumko could not check for updates. Try again later.");

// The width at which the text, wrapped as it is, leaves its last word alone on a second line.
int widthLeavingALoneWord()
{
    QLabel plain(kText);
    plain.setWordWrap(true);
    for (int width = 600; width > 100; --width) {
        plain.resize(width, 100);
        const QStringList lines = WrappedLines::of(plain);
        if (lines.size() == 2 && lines[1] == QStringLiteral("later."))
            return width;
    }
    return 0;
}

// A label of Qt's own (a message box's, say) given a balancer: its lines share the words, it
// stays as high, the freed room stands on the side its alignment leaves empty, and the margins
// the label had of its own stay, also when it is balanced again at another width.
TEST(LineBalancer, BalancesAWrappedLabelBesideItsOwnMargins)
{
    const int width = widthLeavingALoneWord();
    ASSERT_GT(width, 0) << "the text never leaves a word alone";
    struct Case
    {
        const char *name;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction;
        QMargins own;
    };
    const Case cases[] = {
        {"leading", Qt::AlignLeft, Qt::LeftToRight, {}},
        {"leading, right to left", Qt::AlignLeading, Qt::RightToLeft, {}},
        {"centred with margins of its own", Qt::AlignHCenter, Qt::LeftToRight, {20, 0, 20, 12}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QLabel label(kText);
        label.setWordWrap(true);
        label.setAlignment(c.alignment);
        label.setLayoutDirection(c.direction);
        label.setContentsMargins(c.own);
        const int whole = width + c.own.left() + c.own.right();
        const int height = label.heightForWidth(whole);
        LineBalancer::of(label);
        label.resize(whole, height);
        label.show(); // a hidden label's resize waits for its showing

        const QStringList lines = WrappedLines::of(label);
        ASSERT_EQ(lines.size(), 2) << lines.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(lines[1].contains(QLatin1Char(' '))) << lines[1].toStdString();
        EXPECT_EQ(label.heightForWidth(whole), height);
        const QMargins room = label.contentsMargins() - c.own;
        EXPECT_EQ(room.top(), 0);
        EXPECT_EQ(room.bottom(), 0);
        EXPECT_GT(room.left() + room.right(), 0);
        if (c.alignment == Qt::AlignHCenter) {
            EXPECT_LE(std::abs(room.left() - room.right()), 1);
        } else {
            EXPECT_EQ(c.direction == Qt::LeftToRight ? room.left() : room.right(), 0) << "room on the leading side";
        }

        label.resize(2000, height);
        EXPECT_EQ(WrappedLines::of(label), QStringList{kText});
        EXPECT_EQ(label.contentsMargins().top(), c.own.top());
        EXPECT_EQ(label.contentsMargins().bottom(), c.own.bottom());
    }
}

// Margins set on a balanced label by its owner (a page that puts a line flush with its list, say)
// replace the room with them, shown or hidden: the label wraps in the width it measured and is as
// high as its lines, never narrower than its margins and cut off.
TEST(LineBalancer, MarginsSetByTheOwnerSinceAreTheLabelsOwn)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        QLabel label(kText);
        label.setWordWrap(true);
        label.setContentsMargins(20, 0, 20, 12);
        LineBalancer &balancer = LineBalancer::of(label);
        label.resize(300, 100);
        label.show();
        ASSERT_GT(balancer.sideRoom(), 0) << "nothing to balance";
        label.setVisible(!hidden);

        label.setContentsMargins(0, 0, 0, 0);
        EXPECT_EQ(label.contentsMargins(), QMargins(0, 0, balancer.sideRoom(), 0)) << "margins of its own: none";
        label.show();
        label.resize(500, 100);
        EXPECT_EQ(label.contentsMargins(), QMargins(0, 0, balancer.sideRoom(), 0)) << "margins of its own: none";
        EXPECT_EQ(WrappedLines::of(label), QStringList{kText}) << "one line at 500";
        const int oneLine = QFontMetrics(label.font()).boundingRect(0, 0, 500, 2000, Qt::TextWordWrap, kText).height();
        EXPECT_EQ(label.QLabel::heightForWidth(label.width()), oneLine) << "the lines it lays out";
    }
}
} // namespace
