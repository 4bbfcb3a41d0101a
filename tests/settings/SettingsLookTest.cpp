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
#include "settings/SettingsRow.h"
#include "settings/SettingsView.h"
#include "support/Screenshot.h"
#include "support/SettingsTestBed.h"
#include "support/ShownToolTip.h"
#include "support/WrappedLines.h"
#include "widgets/ElidedText.h"
#include "widgets/FocusRing.h"
#include "widgets/Palette.h"
#include "widgets/TextLabel.h"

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
    std::unique_ptr<SettingsView> open() { return bed.openActiveView(); }
    RecentPromptsView *openRecentPrompts(SettingsView &view)
    {
        // Clicks the History section's Recent Prompts row, then polls for up to 5 seconds until
        // the page exists and is visible. EXPECT_TRUE only records a timeout and goes on, so the
        // pointer returned can still be null and callers assert on it.
        view.historySection()->recentPromptsRow()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.recentPromptsView() && view.recentPromptsView()->isVisible(); }, 5000));
        return view.recentPromptsView();
    }

    // gtest builds a new fixture for each test, so every test starts from its own test bed and
    // stored data.
    SettingsTestBed bed;
};

// The rows of `image` (within the columns [left, right)) holding a pixel that passes `ink`.
std::pair<int, int> inkRows(const QImage &image, int left, int right, const std::function<bool(QColor)> &ink)
{
    // Both stay -1 when no row has ink, so a caller reading .second gets -1 for an empty range.
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // The columns are clamped to the image, so a range that runs past either edge is trimmed
        // and not read out of bounds; when left >= right, no column of any row is read.
        for (int x = std::max(0, left); x < std::min(image.width(), right); ++x) {
            if (ink(image.pixelColor(x, y))) {
                // The first inked row fixes top; bottom keeps moving down to the last one. The
                // break is there because one hit per row is enough: ink on rows 3 to 9 gives {3,
                // 9}.
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

// A grey level above 140 of 255 counts as ink, so this finds light text on a dark background only.
bool bright(QColor c) { return qGray(c.rgb()) > 140; }
} // namespace

TEST_F(SettingsLookTest, ARecentPromptRowKeepsItsAgeRightUnderItsTitle)
{
    bed.recentPrompts->add(QStringLiteral("# Short one\nbody"));
    bed.recentPrompts->add(QString(QStringLiteral("A long title that wraps ")).repeated(6) + QStringLiteral("\nbody"));
    auto view = open();
    RecentPromptsView *page = openRecentPrompts(*view);
    ASSERT_TRUE(page);
    QListWidget *list = page->list();
    ASSERT_EQ(list->count(), 2);
    for (int i = 0; i < list->count(); ++i) {
        SCOPED_TRACE(i);
        QWidget *row = list->itemWidget(list->item(i));
        auto *title = row->findChild<ElidedText *>();
        auto *age = row->findChild<TextLabel *>();
        ASSERT_TRUE(title && age);
        const int lines = int(title->visibleLines(title->width()).size());
        // Row 0 is the long title added second, repeated six times, and must show two visible
        // lines. Row 1, the short title, must show one.
        EXPECT_EQ(lines, i == 0 ? 2 : 1);
        // The title is as tall as its lines, and the age follows 2 below it, all inside the row.
        EXPECT_EQ(title->height(), title->heightForWidth(title->width()));
        // geometry().bottom() is top + height - 1, so bottom() + 1 is the first pixel under the
        // title and the age starts 2 pixels below that: a title at y 8 that is 34 tall ends at 41,
        // which puts the age at 44.
        EXPECT_EQ(age->y(), title->geometry().bottom() + 1 + 2);
        // Both sides are in the row's own coordinates, so the age label must end within the item's
        // height and not be clipped.
        EXPECT_LE(age->geometry().bottom(), list->visualItemRect(list->item(i)).height());
        // The list item must be at least as tall as its row widget, or the bottom of the row would
        // be cut off.
        EXPECT_GE(list->visualItemRect(list->item(i)).height(), row->height());
    }
    Screenshot::save(view.get(), QStringLiteral("settings-recent-prompts-rows"));
}

TEST_F(SettingsLookTest, ThePromptDateReadsInTheLocaleAndTheButtonsStandOnTheTitlesBaseline)
{
    // The medium date with the short time, as each locale writes it.
    const QDateTime moment(QDate(2026, 12, 14), QTime(21, 4), Qt::UTC);
    // A fixed UTC moment keeps the results off the clock. The UK form puts the day before the
    // month with a 24-hour time, and the German form is numeric with dots.
    EXPECT_EQ(DateTimeText::mediumDateShortTime(moment, QLocale(QLocale::English, QLocale::UnitedKingdom)), QStringLiteral("14 Dec 2026, 21:04"));
    EXPECT_EQ(DateTimeText::mediumDateShortTime(moment, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("14.12.2026, 21:04"));
    // The US form uses a 12-hour time with a narrow no-break space (U+202F) before PM.
    EXPECT_EQ(DateTimeText::mediumDateShortTime(moment, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Dec 14, 2026, 9:04\u202FPM"));
    // In the moment's own time zone.
    EXPECT_EQ(DateTimeText::mediumDateShortTime(moment.toTimeZone(QTimeZone("Asia/Tokyo")), QLocale(QLocale::English, QLocale::UnitedKingdom)),
              QStringLiteral("15 Dec 2026, 06:04"));

    bed.recentPrompts->add(QStringLiteral("# Short one\nbody"));
    auto view = open();
    RecentPromptsView *page = openRecentPrompts(*view);
    ASSERT_TRUE(page);
    // With one prompt stored, the page opens on it. Its saved timestamp, turned into local time
    // and formatted with the one-argument overload, must equal the detail date label.
    const QDateTime saved = page->model().selectedEntry()->timestamp;
    EXPECT_EQ(page->detailDate()->text(), DateTimeText::mediumDateShortTime(saved.toLocalTime()));

    // The title's first line and the Copy label share a baseline: the bottoms of "Short" and of
    // "Co" (no descenders in either) lie on one row.
    const QImage pane = page->grab().toImage();
    // The title and button rectangles are mapped into page coordinates so they can crop the same
    // grabbed image.
    const QRect title = QRect(page->detailTitle()->mapTo(page, QPoint()), page->detailTitle()->size());
    const QRect copy = QRect(page->copyButton()->mapTo(page, QPoint()), page->copyButton()->size());
    const QFontMetrics labelFont(page->copyButton()->font());
    // This assumes the label is right-aligned with 14 pixels of inset: a button whose right edge
    // is 300, holding text 40 wide, gives 301 - 14 - 40 = 247.
    const int labelLeft = copy.right() + 1 - 14 - labelFont.horizontalAdvance(QStringLiteral("Copy"));
    // Crops the box, scans only the columns under the text's advance from `left`, and adds the box
    // top to turn the last bright row back into page coordinates.
    const auto bottomOfInk = [&](const QRect &box, int left, const QString &text, const QFont &font) {
        const QImage part = pane.copy(box);
        return box.top() + inkRows(part, left - box.left(), left - box.left() + QFontMetrics(font).horizontalAdvance(text), bright).second;
    };
    const int titleBaseline = bottomOfInk(title, title.left(), QStringLiteral("Short"), page->detailTitle()->font());
    const int labelBaseline = bottomOfInk(copy, labelLeft, QStringLiteral("Co"), page->copyButton()->font());
    // With no ink found, the result is box.top() - 1, so this assertion catches a scan that read
    // no text at all.
    ASSERT_GT(titleBaseline, title.top());
    // One pixel of slack allows for antialiasing at the glyph bottoms.
    EXPECT_NEAR(labelBaseline, titleBaseline, 1);
    EXPECT_EQ(page->deleteButton()->y(), page->copyButton()->y());
    Screenshot::save(page, QStringLiteral("settings-recent-prompts-header"));
}

TEST_F(SettingsLookTest, TheMicrophonePickerIsolatesNamesShowsACutNameWholeAndADividerThatShows)
{
    // U+202E reverses the text that follows it, so the picker has to wrap the name in direction
    // isolation; otherwise it could flip what is shown around it.
    const QString spoofed = QStringLiteral("USB \u202Eenohporcim");
    const QString longName = QStringLiteral("Integrated Array Microphone of the Laptop, Analog Stereo");
    bed.microphones.deviceList = {{QStringLiteral("spoof"), spoofed}, {QStringLiteral("long"), longName}};
    bed.preferences->setMicrophoneDeviceID(QStringLiteral("spoof"));
    auto view = open();
    MicrophonePicker *picker = view->captureSection()->microphonePicker();

    EXPECT_EQ(picker->itemText(picker->findData(QStringLiteral("spoof"))), Text::directionIsolated(spoofed));
    EXPECT_EQ(picker->itemText(0), QStringLiteral("System Default"));
    // The selected spoofed name fits, so it is not cut and gets no tooltip.
    EXPECT_FALSE(picker->isNameCut());
    EXPECT_TRUE(picker->toolTip().isEmpty()) << "a name shown whole needs no tooltip";

    // Emits the user's pick by hand and then shows it. The cut state is polled because it may
    // update after the event loop runs.
    picker->activated(picker->findData(QStringLiteral("long")));
    picker->setCurrentIndex(picker->findData(QStringLiteral("long")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isNameCut(); }, 1000));
    EXPECT_TRUE(picker->toolTip().contains(longName)) << picker->toolTip().toStdString();

    // The divider after "System Default" stands out from the pop-up around it.
    picker->showPopup();
    QAbstractItemView *popup = picker->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
    // Model row 1 is the divider between System Default and the devices.
    const QRect divider = popup->visualRect(popup->model()->index(1, 0));
    ASSERT_TRUE(divider.isValid());
    const QImage image = popup->viewport()->grab(divider).toImage();
    int strongest = 0;
    // The top-left pixel is taken as the background. Only a rise in grey level above it, down the
    // middle column, counts, and it must reach 20.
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
        // The links carry no padding: each is exactly as wide as its text advance and as tall as
        // its font's line height.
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
                // Counts the pixels that lie within 23 of the focus ring colour on every channel;
                // the bool adds 0 or 1.
                count += qAbs(c.red() - ring.red()) < 24 && qAbs(c.green() - ring.green()) < 24 && qAbs(c.blue() - ring.blue()) < 24;
            }
        return count;
    };
    EXPECT_EQ(ringPixels(), 0);
    footer->websiteLink()->setFocus(Qt::TabFocusReason);
    // Without focus no such pixels may show. After tab focus, more than 40 must appear; this is
    // polled because the repaint is not immediate.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ringPixels() > 40; }, 1000)) << "no ring around the focused link";
    // Around the text, ending before the dot itself (within the space before it).
    const QRectF ring = SettingsFooter::ringShape(*footer->websiteLink());
    // The ring must enclose the link grown by 1 pixel on each side.
    EXPECT_TRUE(ring.contains(QRectF(footer->websiteLink()->geometry()).adjusted(-1, -1, 1, 1)));
    // The ring's right edge may reach into the dot label's leading space, plus 1 pixel, but no
    // further.
    EXPECT_LE(ring.right(), dot->x() + dot->fontMetrics().horizontalAdvance(QLatin1Char(' ')) + 1);
    Screenshot::save(footer, QStringLiteral("settings-footer-focused"));
}

// Every tooltip of the window, on either page, in the dark look: outlined in the frame tone, not
// in its bright text colour.
TEST_F(SettingsLookTest, EveryTooltipIsOutlinedInTheDarkLook)
{
    // A single long name is selected, so the picker shows it cut and gives a tooltip.
    bed.microphones.deviceList = {{QStringLiteral("long"), QStringLiteral("Integrated Array Microphone of the Laptop, Analog Stereo")}};
    bed.preferences->setMicrophoneDeviceID(QStringLiteral("long")); // cut, so its tooltip gives it whole
    bed.recentPrompts->add(QStringLiteral("## A prompt\nText."));
    auto view = open();
    // The expected outline is the dark palette's Light role, compared by colour name.
    const QColor frame = DarkAppearance::palette().color(QPalette::Light);
    QStringList shown;
    const auto checkTooltips = [&] {
        // Hidden widgets are skipped, which is why this runs twice: on the main page and again
        // with Recent Prompts open.
        for (QWidget *widget : view->findChildren<QWidget *>()) {
            if (widget->toolTip().isEmpty() || !widget->isVisible())
                continue;
            const QImage tip = ShownToolTip::at(widget, widget->rect().center());
            ASSERT_FALSE(tip.isNull()) << widget->toolTip().toStdString();
            EXPECT_EQ(ShownToolTip::lookOf(tip).outline.name(), frame.name()) << widget->toolTip().toStdString();
            shown << widget->objectName();
        }
    };
    checkTooltips();
    openRecentPrompts(*view);
    checkTooltips();
    // The names collected appear in the failure message, and at least three tooltips must have
    // been checked.
    EXPECT_GE(shown.size(), 3) << shown.join(u' ').toStdString();
}

// No row's description leaves a short word alone on its last line ("…never sent to our /
// servers."), nor one that changes while the window is open.
TEST_F(SettingsLookTest, NoRowDescriptionLeavesAShortWordAlone)
{
    auto view = open();
    int wrapped = 0;
    for (const QLabel *description : view->findChildren<QLabel *>(QStringLiteral("description")))
        wrapped += WrappedLines::of(*description).size() > 1;
    EXPECT_GE(wrapped, 2) << "the page no longer shows wrapping";
    EXPECT_EQ(WrappedLines::loneWords(*view), QStringList());

    // Denying microphone access and refreshing rewrites the microphone row's description. The
    // lone-word check has to hold after the relayout that settle() lets happen.
    bed.permissionBackend->microphone = PermissionBackend::MicrophoneAuthorization::denied;
    bed.permissions->refresh();
    SettingsRow *row = view->captureSection()->microphoneRow();
    ASSERT_TRUE(row->description().contains(QStringLiteral("re-run setup")));
    EventLoop::settle();
    EXPECT_EQ(WrappedLines::loneWords(*view), QStringList());
    // A description set directly must be rebalanced as well.
    row->setDescription(QStringLiteral("Input device used to record your narration, and nothing else at all, ever."));
    EventLoop::settle();
    EXPECT_EQ(WrappedLines::loneWords(*view), QStringList());
    Screenshot::save(view.get(), QStringLiteral("settings-descriptions-balanced"));
}
