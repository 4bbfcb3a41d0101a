#include "status/PillHostView.h"
#include "status/PillPlacement.h"
#include "status/PillWindowController.h"
#include "support/AppStateDriver.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

bool xrandr(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xrandr"), arguments) == 0;
}

// The display's only output switches between its own mode and a smaller one made for the test.
class ScreenModes
{
public:
    explicit ScreenModes(QString output) : m_output(std::move(output))
    {
        const QStringList mode{kSmall,         QStringLiteral("0"),   QStringLiteral("1024"), QStringLiteral("0"),
                               QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("768"), QStringLiteral("0"),
                               QStringLiteral("0"), QStringLiteral("0")};
        m_ready = xrandr(QStringList{QStringLiteral("--newmode")} + mode)
            && xrandr({QStringLiteral("--addmode"), m_output, kSmall});
    }
    ~ScreenModes()
    {
        xrandr({QStringLiteral("--output"), m_output, QStringLiteral("--mode"), kFull});
        xrandr({QStringLiteral("--delmode"), m_output, kSmall});
        xrandr({QStringLiteral("--rmmode"), kSmall});
    }
    bool ready() const { return m_ready; }
    bool shrink() const { return xrandr({QStringLiteral("--output"), m_output, QStringLiteral("--mode"), kSmall}); }
    bool grow() const { return xrandr({QStringLiteral("--output"), m_output, QStringLiteral("--mode"), kFull}); }

private:
    static inline const QString kSmall = QStringLiteral("lumko-1024x768");
    static inline const QString kFull = QStringLiteral("1440x900");
    QString m_output;
    bool m_ready = false;
};

// The screen shrinks and grows again while the failure pill is up: the pill, which nothing else
// moves in that state, stands at the top centre of the screen as it is now.
TEST(PillPlacementDesktop, ThePillFollowsTheScreenSize)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->geometry().size(), QSize(1440, 900)) << "the headless desktop's screen";
    ScreenModes modes(screen->name());
    ASSERT_TRUE(modes.ready());

    AppStateDriver driver;
    PillWindowController controller(*driver.app);
    driver.failProcessing();
    ASSERT_TRUE(driver.app->state().isFailed());
    PillHostView *pill = controller.window();
    ASSERT_NE(pill, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pill));
    const auto placed = [&] {
        return !pill->isContentAnimating() && pill->geometry() == PillPlacement::frame(screen->availableGeometry(), pill->size());
    };
    ASSERT_TRUE(QTest::qWaitFor(placed, 5000));

    ASSERT_TRUE(modes.shrink());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->availableGeometry().width() == 1024; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(placed, 5000)) << "still centred for the old width: " << pill->geometry().center().x();

    ASSERT_TRUE(modes.grow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->availableGeometry().width() == 1440; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(placed, 5000)) << "still centred for the old width: " << pill->geometry().center().x();
}

} // namespace
