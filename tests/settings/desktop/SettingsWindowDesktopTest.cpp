// The settings window on the real desktop (window manager, real clicks and keys through xdotool):
// the page comes back at the top after Recent Prompts, and a confirmation is a plain dialog the
// window manager offers neither to minimise nor to maximise, answered from the keyboard.
#include "settings/AppBehaviorSection.h"
#include "settings/ConfirmationDialog.h"
#include "settings/HistorySection.h"
#include "settings/PageTransition.h"
#include "settings/SettingsNavigationRow.h"
#include "settings/SettingsSubpage.h"
#include "settings/SettingsView.h"
#include "support/DesktopApplication.h"
#include "support/DisplayWait.h"
#include "support/SettingsTestBed.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
bool clickOn(QWidget *widget) { return DesktopApplication::click(widget->mapToGlobal(widget->rect().center())); }

bool settled(SettingsView &view, SettingsView::Route route)
{
    return QTest::qWaitFor([&] { return view.route() == route && !view.findChild<PageTransition *>(); }, 10000);
}

// Where the page is scrolled to once what the display and the window still had pending (a focus
// change, a layout: either could scroll it) is handled.
int scrollPosition(SettingsView &view)
{
    DisplayWait::drain();
    return view.scrollArea()->verticalScrollBar()->value();
}
} // namespace

TEST(SettingsWindowDesktopTest, ReturningFromRecentPromptsShowsTheSettingsFromTheTop)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
    SettingsTestBed bed;
    bed.recentPrompts->add(QStringLiteral("# A prompt\nbody"));
    SettingsView view(bed.services());
    view.resize(SettingsView::kWidth, 720);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, 10000));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SettingsNavigationRow *row = view.historySection()->recentPromptsRow();
        // Scrolled to once the new page is laid out, so that the click lands on the row.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            view.scrollArea()->ensureWidgetVisible(row);
            return view.scrollArea()->viewport()->rect().contains(QRect(row->mapTo(view.scrollArea()->viewport(), QPoint()), row->size()));
        }, 10000));
        ASSERT_TRUE(clickOn(row));
        ASSERT_TRUE(settled(view, SettingsView::Route::recentPrompts));
        ASSERT_TRUE(clickOn(view.subpage()->findChild<QWidget *>(QStringLiteral("backButton"))));
        ASSERT_TRUE(settled(view, SettingsView::Route::root));
        EXPECT_EQ(scrollPosition(view), 0);
    }

    // From the keyboard: Tab down to the row (the page scrolls along), Space, then Escape.
    SettingsNavigationRow *row = view.historySection()->recentPromptsRow();
    for (int i = 0; i < 40 && !row->hasFocus(); ++i) {
        QWidget *before = QApplication::focusWidget();
        ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Tab")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, 5000));
    }
    ASSERT_TRUE(row->hasFocus());
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("space")));
    ASSERT_TRUE(settled(view, SettingsView::Route::recentPrompts));
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Escape")));
    ASSERT_TRUE(settled(view, SettingsView::Route::root));
    EXPECT_EQ(scrollPosition(view), 0);
}

TEST(SettingsWindowDesktopTest, AConfirmationHasNoMinimiseOrMaximiseButtonAndReturnConfirms)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
    SettingsTestBed bed;
    SettingsView view(bed.services());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 10000));
    QString allowed;
    QString motif;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = QApplication::activeModalWidget()) && dialog->isActiveWindow(); }, 10000)) {
            ADD_FAILURE() << "no active dialog";
            if (dialog)
                dialog->close();
            return;
        }
        if (!DisplayWait::hasProperty(dialog->winId(), "_NET_WM_ALLOWED_ACTIONS"))
            ADD_FAILURE() << "the window manager never said what the dialog allows";
        const auto property = [&](const QString &name) {
            return DesktopApplication::run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(dialog->winId()), name})
                .value_or(QString());
        };
        allowed = property(QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
        motif = property(QStringLiteral("_MOTIF_WM_HINTS"));
        EXPECT_TRUE(DesktopApplication::key(QStringLiteral("Return")));
    });
    EXPECT_TRUE(ConfirmationDialog::ask(AppBehaviorSection::resetRequest(), &view));

    EXPECT_TRUE(allowed.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << allowed.toStdString();
    EXPECT_FALSE(allowed.contains(QStringLiteral("MAXIMIZE"))) << allowed.toStdString();
    // The decorations asked of the window manager ("flags, functions, decorations, ..."): listed
    // one by one, with neither the minimise (0x20) nor the maximise (0x40) button.
    const QStringList values = motif.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    ASSERT_GE(values.size(), 3) << motif.toStdString();
    bool ok = false;
    const uint flags = values[0].trimmed().toUInt(&ok, 16);
    const uint decorations = values[2].trimmed().toUInt(&ok, 16);
    EXPECT_TRUE(flags & 0x2) << motif.toStdString();
    EXPECT_FALSE(decorations & (0x1 | 0x20 | 0x40)) << motif.toStdString();
}

TEST(SettingsWindowDesktopTest, AConfirmationBlocksItsOwnWindowOnlyAndGoesWithIt)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
    SettingsTestBed bed;
    // The settings as the application keeps them: discarded when closed.
    QPointer<SettingsView> view = new SettingsView(bed.services());
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setGeometry(40, 60, SettingsView::kWidth, 600);
    view->show();
    // Another window of Lumko beside it (as the selector, the pill or the setup window would be).
    QWidget other;
    other.setGeometry(900, 300, 300, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, 10000));
    struct PressCount : QObject
    {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            presses += event->type() == QEvent::MouseButtonPress;
            return false;
        }
    } pressesOnOther;
    other.installEventFilter(&pressesOnOther);

    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }, 10000)) {
            ADD_FAILURE() << "no question";
            return;
        }
        EXPECT_TRUE(DesktopApplication::click(other.mapToGlobal(other.rect().center())));
        EXPECT_TRUE(QTest::qWaitFor([&] { return pressesOnOther.presses > 0; }, 10000)) << "the question blocks every window";
        // The settings window goes while its question waits (as at Quit): the question goes with it.
        if (view)
            view->close();
    });
    EXPECT_FALSE(ConfirmationDialog::ask(AppBehaviorSection::resetRequest(), view)) << "nothing was confirmed";
    DisplayWait::drain();
    EXPECT_TRUE(view.isNull());
}
