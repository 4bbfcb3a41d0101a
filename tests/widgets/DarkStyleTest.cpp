// The application's look for Qt's stock scroll bars, splitters and tooltips: thin rounded bars
// without arrow buttons, a splitter drawn as a plain hairline, a tooltip outlined in a dark tone.
#include "status/DarkAppearance.h"
#include "support/ShownToolTip.h"
#include "widgets/DarkStyle.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class DarkStyleTest : public ::testing::Test
{
protected:
    DarkStyleTest() { DarkAppearance::apply(); }
};
} // namespace

TEST_F(DarkStyleTest, ScrollBarsAreThinRoundedAndHaveNoArrowButtons)
{
    QPlainTextEdit text;
    text.setPlainText(QStringLiteral("line\n").repeated(400));
    text.resize(300, 200);
    text.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&text));
    QScrollBar *bar = text.verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->width(), DarkStyle::kScrollBarExtent);

    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    option.subControls = QStyle::SC_All;
    QStyle *style = bar->style();
    for (const auto arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
        EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty()) << "an arrow button";
    // A click at either end lands on the track, not on an arrow.
    for (const QPoint end : {QPoint(bar->width() / 2, 1), QPoint(bar->width() / 2, bar->height() - 2)}) {
        const auto hit = style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, end, bar);
        EXPECT_NE(hit, QStyle::SC_ScrollBarAddLine);
        EXPECT_NE(hit, QStyle::SC_ScrollBarSubLine);
    }

    // Dragging the thumb to the end of the bar reaches the end of the text.
    const QRect thumb = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb.center());
    QTest::mouseMove(bar, QPoint(thumb.center().x(), bar->height() + 40));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(thumb.center().x(), bar->height() + 40));
    EXPECT_EQ(bar->value(), bar->maximum());

    // A clear track: above the thumb the bar shows only what lies beneath it.
    const QImage picture = text.grab(QRect(bar->mapTo(&text, QPoint()), bar->size())).toImage();
    for (int y = 0; y < picture.height() / 2; ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(picture.pixel(x, y), picture.pixel(0, 0)) << "a track or an arrow is drawn at " << x << "," << y;
}

TEST_F(DarkStyleTest, TheSplitterIsAHairlineWithoutAGrip)
{
    QSplitter split(Qt::Horizontal);
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    split.resize(400, 200);
    split.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
    QSplitterHandle *handle = split.handle(1);
    const QImage picture = handle->grab().toImage();
    // Every row of the handle looks the same: one line from top to bottom, no dots along it.
    int lineColumns = 0;
    for (int x = 0; x < picture.width(); ++x) {
        const QRgb top = picture.pixel(x, 0);
        for (int y = 1; y < picture.height(); ++y)
            ASSERT_EQ(picture.pixel(x, y), top) << "column " << x << " changes at " << y;
        lineColumns += top != picture.pixel(0, 0);
    }
    EXPECT_EQ(lineColumns, 1) << "no hairline between the columns";
}

// The stock tooltip is outlined in its text colour, a bright box (#F4F4F4) around a dark tip.
TEST_F(DarkStyleTest, ATooltipIsOutlinedInADarkFrameTone)
{
    QWidget widget;
    widget.setToolTip(QStringLiteral("Delete this prompt"));
    widget.resize(100, 40);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    const QImage tip = ShownToolTip::at(&widget, QPoint(50, 20));
    ASSERT_FALSE(tip.isNull()) << "no tooltip shown";
    const ShownToolTip::Look look = ShownToolTip::lookOf(tip);
    const QPalette dark = DarkAppearance::palette();
    EXPECT_EQ(look.ground.name(), dark.color(QPalette::ToolTipBase).name());
    EXPECT_EQ(look.outline.name(), dark.color(QPalette::Light).name());
    EXPECT_LT(look.outline.lightness(), 80) << "a bright outline";
    EXPECT_GT(look.outline.lightness(), look.ground.lightness() + 10) << "an outline that can't be seen";
}
