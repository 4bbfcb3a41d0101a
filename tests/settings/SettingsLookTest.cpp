// How the settings window's pieces sit and read: the Recent Prompts rows and detail header, the
// microphone picker's names and divider, and the footer links.
#include "common/Text.h"
#include "settings/AboutSupportSection.h"
#include "settings/CaptureSection.h"
#include "settings/DateTimeText.h"
#include "settings/FooterLink.h"
#include "settings/HistorySection.h"
#include "settings/MicrophonePicker.h"
#include "settings/RecentPromptsBrowserModel.h"
#include "settings/RecentPromptsView.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsFooter.h"
#include "settings/SettingsNavigationRow.h"
#include "settings/SettingsView.h"
#include "status/ElidedText.h"
#include "status/FocusRing.h"
#include "status/Palette.h"
#include "status/TextLabel.h"
#include "support/Screenshot.h"
#include "support/SettingsTestBed.h"

#include <QAbstractItemView>
#include <QListWidget>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {
class SettingsLookTest : public ::testing::Test
{
protected:
    std::unique_ptr<SettingsView> open()
    {
        auto view = std::make_unique<SettingsView>(bed.services());
        view->resize(SettingsView::kWidth, 720);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return view;
    }
    RecentPromptsView *openRecentPrompts(SettingsView &view)
    {
        view.historySection()->recentPromptsRow()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.recentPromptsView() && view.recentPromptsView()->isVisible(); }, 5000));
        return view.recentPromptsView();
    }

    SettingsTestBed bed;
};

// The rows of `image` (within the columns [left, right)) holding a pixel that passes `ink`.
std::pair<int, int> inkRows(const QImage &image, int left, int right, const std::function<bool(QColor)> &ink)
{
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = std::max(0, left); x < std::min(image.width(), right); ++x) {
            if (ink(image.pixelColor(x, y))) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

bool bright(QColor c) { return qGray(c.rgb()) > 140; }
} // namespace

TEST_F(SettingsLookTest, TheMicrophonePickerIsolatesNamesShowsACutNameWholeAndADividerThatShows)
{
    const QString spoofed = QStringLiteral("USB \u202Eenohporcim");
    const QString longName = QStringLiteral("Integrated Array Microphone of the Laptop, Analog Stereo");
    bed.microphones.deviceList = {{QStringLiteral("spoof"), spoofed}, {QStringLiteral("long"), longName}};
    bed.preferences->setMicrophoneDeviceID(QStringLiteral("spoof"));
    auto view = open();
    MicrophonePicker *picker = view->captureSection()->microphonePicker();

    EXPECT_EQ(picker->itemText(picker->findData(QStringLiteral("spoof"))), Text::directionIsolated(spoofed));
    EXPECT_EQ(picker->itemText(0), QStringLiteral("System Default"));
    EXPECT_FALSE(picker->isNameCut());
    EXPECT_TRUE(picker->toolTip().isEmpty()) << "a name shown whole needs no tooltip";

    picker->activated(picker->findData(QStringLiteral("long")));
    picker->setCurrentIndex(picker->findData(QStringLiteral("long")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isNameCut(); }, 1000));
    EXPECT_TRUE(picker->toolTip().contains(longName)) << picker->toolTip().toStdString();

    // The divider after "System Default" stands out from the pop-up around it.
    picker->showPopup();
    QAbstractItemView *popup = picker->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
    const QRect divider = popup->visualRect(popup->model()->index(1, 0));
    ASSERT_TRUE(divider.isValid());
    const QImage image = popup->viewport()->grab(divider).toImage();
    int strongest = 0;
    const int background = qGray(image.pixel(0, 0));
    for (int y = 0; y < image.height(); ++y)
        strongest = std::max(strongest, qGray(image.pixel(image.width() / 2, y)) - background);
    EXPECT_GE(strongest, 20) << "the divider can't be seen";
    Screenshot::save(popup->window(), QStringLiteral("settings-microphone-popup"));
    picker->hidePopup();
}

TEST_F(SettingsLookTest, TheFooterLinksAreAsWideAsTheirTextAndTheRingSitsAroundThem)
{
    auto view = open();
    auto *footer = view->aboutSupportSection()->findChild<SettingsFooter *>();
    ASSERT_TRUE(footer);
    for (FooterLink *link : {footer->websiteLink(), footer->privacyLink()}) {
        SCOPED_TRACE(link->text().toStdString());
        EXPECT_EQ(link->width(), link->fontMetrics().horizontalAdvance(link->text()));
        EXPECT_EQ(link->height(), link->fontMetrics().height());
    }
    TextLabel *dot = nullptr;
    for (auto *label : footer->findChildren<TextLabel *>())
        dot = label->text() == QStringLiteral(" · ") ? label : dot;
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->x(), footer->websiteLink()->geometry().right() + 1) << "no spacing around the dot";
    EXPECT_EQ(footer->privacyLink()->x(), dot->geometry().right() + 1) << "no spacing around the dot";

    const auto ringPixels = [&] {
        const QImage image = footer->grab().toImage();
        const QColor ring = FocusRing::color();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += qAbs(c.red() - ring.red()) < 24 && qAbs(c.green() - ring.green()) < 24 && qAbs(c.blue() - ring.blue()) < 24;
            }
        return count;
    };
    EXPECT_EQ(ringPixels(), 0);
    footer->websiteLink()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ringPixels() > 40; }, 1000)) << "no ring around the focused link";
    // Around the text, ending before the dot itself (within the space before it).
    const QRectF ring = SettingsFooter::ringShape(*footer->websiteLink());
    EXPECT_TRUE(ring.contains(QRectF(footer->websiteLink()->geometry()).adjusted(-1, -1, 1, 1)));
    EXPECT_LE(ring.right(), dot->x() + dot->fontMetrics().horizontalAdvance(QLatin1Char(' ')) + 1);
    Screenshot::save(footer, QStringLiteral("settings-footer-focused"));
}
