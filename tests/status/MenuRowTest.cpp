/*
 * Checks the menu row widget: the colour set chosen for each enabled and highlighted pair, the
 * width each trailing accessory adds and where it is drawn, highlighting on pointer enter and
 * leave or when forced, clicks that count only while enabled, and a screenshot of sample rows.
 * Each test builds its rows directly and reads the results from size hints, grabbed images and
 * signal spies. The helpers below send a synthetic enter event and sample one pixel of the
 * highlight area.
 */
#include "status/MenuRow.h"
#include "support/Screenshot.h"
#include "widgets/Palette.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// Delivers a synthetic enter event at local point (20, 10), with its global position mapped from
// the row, so hover handling runs without moving a real cursor.
void hover(MenuRow &row)
{
    QEnterEvent enter(QPointF(20, 10), QPointF(20, 10), row.mapToGlobal(QPointF(20, 10)));
    QCoreApplication::sendEvent(&row, &enter);
}

// Grabs the row to an image and reads the pixel at x = 9, halfway down, a spot the tests expect to
// take the accent colour only while the row is highlighted.
QColor pixelInHighlight(MenuRow &row)
{
    return row.grab().toImage().pixelColor(QPoint(9, row.height() / 2));
}
} // namespace

TEST(MenuRowTest, ColoursFollowEnabledAndHighlighted)
{
    // forState takes enabled first and highlighted second, and a disabled row keeps a transparent
    // background even when highlighting is asked for. The trailing alpha checks pin products: 0.35
    // × 0.6 = 0.21 here and 0.95 × 0.75 = 0.7125 below.
    const MenuRowColors disabled = MenuRowColors::forState(false, true);
    EXPECT_EQ(disabled.label, Palette::textTertiary());
    EXPECT_NEAR(disabled.trailing.alphaF(), 0.35 * 0.6, 1e-3);
    EXPECT_EQ(disabled.background.alpha(), 0);

    const MenuRowColors highlighted = MenuRowColors::forState(true, true);
    EXPECT_EQ(highlighted.label, Palette::textPrimary());
    EXPECT_NEAR(highlighted.trailing.alphaF(), 0.95 * 0.75, 1e-3);
    EXPECT_EQ(highlighted.background, Palette::accent());

    const MenuRowColors plain = MenuRowColors::forState(true, false);
    EXPECT_EQ(plain.label, Palette::textPrimary());
    EXPECT_EQ(plain.trailing, Palette::textTertiary());
    EXPECT_EQ(plain.background.alpha(), 0);
}

TEST(MenuRowTest, TrailingAccessoryTakesItsRoomAtTheRight)
{
    MenuRow none(QStringLiteral("Open Lumko"), RowTrailing::none());
    MenuRow submenu(QStringLiteral("Open Lumko"), RowTrailing::submenu());
    MenuRow hotkey(QStringLiteral("Open Lumko"), RowTrailing::hotkey(QStringLiteral("Ctrl+Q")));
    // Each accessory must widen the hint: no accessory is narrowest, a chevron adds some room, and
    // a hotkey text such as "Ctrl+Q" adds more.
    EXPECT_LT(none.sizeHint().width(), submenu.sizeHint().width());
    EXPECT_LT(submenu.sizeHint().width(), hotkey.sizeHint().width());
    // Label, 16 gap, 10 + 6 insets each side.
    EXPECT_GE(none.sizeHint().width(), QFontMetrics(none.font()).horizontalAdvance(none.label()) + 16 + 32);

    // The accessory is drawn at the right end of the highlight's inner area, text or chevron.
    for (MenuRow *row : {&submenu, &hotkey}) {
        row->resize(260, row->sizeHint().height());
        const QImage image = row->grab().toImage();
        bool inkNearRightEnd = false;
        // At width 260 the scan covers x = 236 to 243, the eight columns just left of the 16-pixel
        // right inset; any pixel that is not fully transparent there counts as the accessory's
        // ink.
        for (int x = 260 - 16 - 8; x < 260 - 16; ++x)
            for (int y = 0; y < image.height(); ++y)
                inkNearRightEnd |= image.pixelColor(x, y).alpha() > 0;
        // The trailing text in the failure message tells which row lacked ink.
        EXPECT_TRUE(inkNearRightEnd) << row->trailing().text.toStdString();
    }
}

TEST(MenuRowTest, HighlightsUnderThePointerOrWhenForcedButNeverWhenDisabled)
{
    MenuRow row(QStringLiteral("Help Center"), RowTrailing::none());
    row.resize(260, row.sizeHint().height());
    row.show();
    EXPECT_FALSE(row.isHighlighted());
    EXPECT_NE(pixelInHighlight(row), Palette::accent());
    hover(row);
    EXPECT_TRUE(row.isHighlighted());
    EXPECT_EQ(pixelInHighlight(row), Palette::accent());
    // A plain Leave event ends the hover; it needs no position.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.isHighlighted());

    // The third constructor argument forces highlighting without any pointer; the fourth, used
    // below, disables the row, and disabling wins over both forcing and hovering.
    MenuRow forced(QStringLiteral("Recent Prompts"), RowTrailing::submenu(), true);
    forced.resize(260, forced.sizeHint().height());
    EXPECT_TRUE(forced.isHighlighted());
    EXPECT_EQ(pixelInHighlight(forced), Palette::accent());
    EXPECT_EQ(forced.colors().label, Palette::textPrimary());

    MenuRow disabled(QStringLiteral("Processing…"), RowTrailing::hotkey(QStringLiteral("Super+Shift+R")), true, true);
    disabled.resize(260, disabled.sizeHint().height());
    disabled.show();
    hover(disabled);
    EXPECT_FALSE(disabled.isHighlighted());
    EXPECT_NE(pixelInHighlight(disabled), Palette::accent());
    EXPECT_EQ(disabled.colors().label, Palette::textTertiary());
}

TEST(MenuRowTest, ClickRunsTheActionOnlyWhenEnabled)
{
    MenuRow row(QStringLiteral("Preferences…"), RowTrailing::hotkey(QStringLiteral("Ctrl+,")));
    row.resize(260, row.sizeHint().height());
    row.show();
    QSignalSpy clicks(&row, &QAbstractButton::clicked);
    // Anywhere on the row, the outer inset included, is the click target.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(250, row.height() / 2));
    EXPECT_EQ(clicks.count(), 2);

    // Once disabled, the third click leaves the count at 2.
    row.setDisabled(true);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(130, row.height() / 2));
    EXPECT_EQ(clicks.count(), 2);
}

TEST(MenuRowTest, WritesAScreenshotOfSampleRows)
{
    // The panel is filled with the surface colour so the transparent parts of each row show what
    // they sit on; rows stack with no spacing and 4 pixels above and below, at the 260 width the
    // other tests use.
    QWidget panel;
    panel.setAutoFillBackground(true);
    QPalette p = panel.palette();
    p.setColor(QPalette::Window, Palette::surface());
    panel.setPalette(p);
    auto *column = new QVBoxLayout(&panel);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    column->addWidget(new MenuRow(QStringLiteral("Open Lumko"), RowTrailing::none()));
    auto *hovered = new MenuRow(QStringLiteral("Recent Prompts"), RowTrailing::submenu(), true);
    column->addWidget(hovered);
    column->addWidget(new MenuRow(QStringLiteral("Start Recording"), RowTrailing::hotkey(QStringLiteral("Super+Shift+R"))));
    column->addWidget(new MenuRow(QStringLiteral("Processing…"), RowTrailing::hotkey(QStringLiteral("Super+Shift+R")), false, true));
    column->addWidget(new MenuRow(QStringLiteral("Preferences…"), RowTrailing::hotkey(QStringLiteral("Ctrl+,"))));
    panel.setFixedWidth(260);
    panel.show();
    EXPECT_FALSE(Screenshot::save(&panel, QStringLiteral("menu-rows")).isEmpty());
}
