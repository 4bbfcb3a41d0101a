// The settings window of the real application (its test build, aimed at the loopback service),
// driven the way a user drives it: opened from the tray panel, a key typed and checked, found in
// the desktop's keyring by secret-tool; a prompt copied from the history browser.
#include "app/OnboardingState.h"
#include "app/RecentPromptStore.h"
#include "app/UpdaterViewModel.h"
#include "settings/APIAuthSection.h"
#include "settings/HistorySection.h"
#include "settings/RecentPromptsView.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsNavigationRow.h"
#include "settings/SettingsView.h"
#include "status/MenuBarPanelView.h"
#include "status/MenuRow.h"
#include "support/AppStateDriver.h"
#include "support/DesktopApplication.h"
#include "support/FakeModelService.h"
#include "support/SettingsTestBed.h"

#include "support/WaitForTask.h"

#include <QClipboard>
#include <QTest>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>

using Reply = FakeModelService::Reply;
using namespace DesktopApplication;

namespace {
const QString kTypedKey = QStringLiteral("sk-typed-in-settings");

// The key as the desktop's keyring holds it for Lumko, looked up by QtKeychain's attributes.
std::optional<QString> keyringLookup()
{
    return run(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("com.quistavel.Lumko"),
                                               QStringLiteral("user"), QStringLiteral("openai_api_key")});
}

QPoint centreIn(const QWidget &root, const QWidget *child) { return child->mapTo(&root, child->rect().center()); }

// A settings view laid out like the application's window (720 × 720), for its controls' positions.
void layOutWindow(SettingsView &view)
{
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(SettingsView::kWidth, 720);
    view.show();
    // Layout requests climb the widget tree one posted event at a time.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Whether the window `windowId` on the screen draws `area` (its coordinates) as `layout` draws it.
bool drawsAsLaidOut(const QString &windowId, QWidget &layout, const QRect &area)
{
    const QImage expected = layout.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage seen = QGuiApplication::primaryScreen()
                            ->grabWindow(windowId.toULongLong(), area.x(), area.y(), area.width(), area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (expected.isNull() || seen.size() != expected.size())
        return false;
    for (int y = 0; y < seen.height(); ++y) {
        for (int x = 0; x < seen.width(); ++x) {
            const QColor a = seen.pixelColor(x, y);
            const QColor b = expected.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) > 8 || std::abs(a.green() - b.green()) > 8 || std::abs(a.blue() - b.blue()) > 8)
                return false;
        }
    }
    return true;
}

class SettingsEndToEndTest : public DesktopApplicationTest
{
};
} // namespace

TEST_F(SettingsEndToEndTest, AKeyTypedInTheSettingsIsCheckedStoredInTheKeyringAndAPromptIsCopiedFromTheHistory)
{
    FakeModelService service;
    service.enqueue(QStringLiteral("models"), Reply::json(200, R"({"object":"list","data":[]})"));
    ASSERT_TRUE(waitForTask(KeychainStore::forApiKey(keyring).remove()).ok());
    {
        UserDefaults defaults(defaultsFilePath());
        defaults.setValue(OnboardingState::hasCompletedOnboardingKey, true);
    }
    const QString prompt = QStringLiteral("# Fix the <b>login</b> form\nMake the button wider.");
    RecentPromptStore(homePath(QStringLiteral("data/Lumko/recent_prompts.json"))).add(prompt);

    // Positions from the same views laid out here.
    AppStateDriver driver;
    SettingsTestBed bed;
    bed.recentPrompts->add(prompt);
    MenuBarPanelView panelLayout(*driver.app, *bed.recentPrompts, *bed.updater, {});
    layOut(panelLayout);
    const QPoint preferencesRow = panelLayout.row(MenuBarPanelView::preferencesLabel)->geometry().center();
    SettingsView rootLayout(bed.services());
    layOutWindow(rootLayout);
    const QPoint keyField = centreIn(rootLayout, rootLayout.apiAuthSection()->keyField());
    const QPoint recentPromptsRow = centreIn(rootLayout, rootLayout.historySection()->recentPromptsRow());
    ASSERT_LT(recentPromptsRow.y(), 720) << "the row is on the first screen of the page";
    SettingsView promptsLayout(bed.services());
    promptsLayout.setRoute(SettingsView::Route::recentPrompts);
    layOutWindow(promptsLayout);
    const QWidget *copyButtonWidget = promptsLayout.recentPromptsView()->copyButton();
    const QPoint copyButton = centreIn(promptsLayout, copyButtonWidget);
    const QRect copyButtonArea(copyButtonWidget->mapTo(&promptsLayout, QPoint(0, 0)), copyButtonWidget->size());

    app.setProcessEnvironment(environment(service.baseUrl()));
    app.start(applicationPath(), {});
    ASSERT_TRUE(app.waitForStarted(10000)) << app.errorString().toStdString();
    const auto icon = waitForWindow([](const QRect &r) { return r.width() <= 64 && r.height() <= 64 && r.x() > 0; }, "tray icon", 20000);
    ASSERT_TRUE(icon);
    ASSERT_TRUE(click(icon->center()));
    const auto panel = waitForWindow([](const QRect &r) { return r.width() == MenuBarPanelView::kWidth; }, "panel");
    ASSERT_TRUE(panel);
    ASSERT_TRUE(click(panel->topLeft() + preferencesRow));
    const auto window = waitForWindow([](const QRect &r) { return r.width() == SettingsView::kWidth; }, "settings");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->height(), 720);

    // "Preferences…" again raises the same window rather than opening a second one.
    ASSERT_TRUE(click(icon->center()));
    const auto panelAgain = waitForWindow([](const QRect &r) { return r.width() == MenuBarPanelView::kWidth; }, "panel");
    ASSERT_TRUE(panelAgain);
    ASSERT_TRUE(click(panelAgain->topLeft() + preferencesRow));
    // The click is handled once the panel has gone and the settings window has the keyboard again.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto windows = visibleWindows(app.processId());
        return std::none_of(windows.begin(), windows.end(), [](const QRect &r) { return r.width() == MenuBarPanelView::kWidth; });
    }, 10000)) << "the panel stayed";
    const auto windowId = windowNamed(QStringLiteral("Lumko Settings"));
    ASSERT_TRUE(windowId);
    EXPECT_TRUE(waitUntilFramedAndActive(*windowId)) << "the settings window was not brought back";
    const auto windows = visibleWindows(app.processId());
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(), [](const QRect &r) { return r.width() == SettingsView::kWidth; }), 1)
        << describe(windows).toStdString();

    // Type the key and press Return: it is checked with the service, then stored.
    ASSERT_TRUE(clickInWindow(*windowId, keyField));
    ASSERT_TRUE(type(kTypedKey));
    ASSERT_TRUE(key(QStringLiteral("Return")));
    ASSERT_TRUE(service.waitForRequests(1, std::chrono::milliseconds(20000))) << "no key check arrived";
    const auto check = service.requests(QStringLiteral("models"));
    ASSERT_EQ(check.size(), 1);
    EXPECT_EQ(check[0].method, QByteArray("GET"));
    EXPECT_EQ(check[0].header("Authorization"), QByteArray("Bearer ") + kTypedKey.toUtf8());
    std::optional<QString> stored;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        stored = keyringLookup();
        return stored == kTypedKey;
    }, 20000)) << "secret-tool found: " << stored.value_or(QStringLiteral("(nothing)")).toStdString();

    // The history browser copies a prompt onto the clipboard.
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before the copy"));
    ASSERT_TRUE(clickInWindow(*windowId, recentPromptsRow));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawsAsLaidOut(*windowId, promptsLayout, copyButtonArea); }, 10000))
        << "the Recent Prompts page with its Copy button did not come up";
    ASSERT_TRUE(clickInWindow(*windowId, copyButton));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard->text() == prompt; }, 10000)) << "clipboard: " << clipboard->text().toStdString();
}
