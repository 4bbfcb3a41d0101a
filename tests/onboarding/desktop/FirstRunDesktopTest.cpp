// A new user's first run of the real application (its test build, aimed at the loopback service)
// on the headless desktop: a fresh home, the setup window comes up by itself and is walked with
// xdotool from Welcome through the permission steps to the key step, where a typed key is
// verified by the service and kept in the real keyring, then "All set" and Done. A second run
// without a sound server stops on the microphone step, which says that no microphone was found. Button positions come from
// the same window laid out in this process over fakes (same display, fonts and style).
#include "app/KeychainStore.h"
#include "app/OnboardingState.h"
#include "common/UserDefaults.h"
#include "onboarding/OnboardingWindow.h"
#include "support/DesktopApplication.h"
#include "support/DisplayWait.h"
#include "support/FakeModelService.h"
#include "support/OnboardingTestBed.h"
#include "support/Screenshot.h"
#include "support/WaitForTask.h"
#include "widgets/Palette.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using Reply = FakeModelService::Reply;
using Mic = PermissionBackend::MicrophoneAuthorization;
using namespace DesktopApplication;
using namespace std::chrono_literals;

namespace {

const QString kTypedKey = QStringLiteral("sk-first-run-4711");

// Where a named control of the setup window sits (window coordinates) at `step`, over a desktop
// that `setUp` describes; `before` can store a key or pin a state first. Empty when absent.
QRect controlRect(OnboardingStep step, const QString &objectName, const std::function<void(FakePermissionBackend &)> &setUp,
                  const std::function<void(OnboardingTestBed &)> &before = {})
{
    OnboardingTestBed bed(setUp);
    if (before)
        before(bed);
    OnboardingWindow window(bed.services());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    bed.onboarding->setCurrentStep(step);
    window.open();
    OnboardingTestBed::settle();
    return rectOf(window, objectName);
}

QPoint controlAt(OnboardingStep step, const QString &objectName, const std::function<void(FakePermissionBackend &)> &setUp,
                 const std::function<void(OnboardingTestBed &)> &before = {})
{
    const QRect control = controlRect(step, objectName, setUp, before);
    return control.isEmpty() ? QPoint(-1, -1) : control.center();
}

const auto allGranted = [](FakePermissionBackend &b) {
    b.preflight = true;
    b.microphone = Mic::authorized;
};

class FirstRunDesktopTest : public DesktopApplicationTest
{
protected:
    void SetUp() override
    {
        DesktopApplicationTest::SetUp();
        ASSERT_TRUE(waitForTask(KeychainStore::forApiKey(keyring).remove()).ok()) << "a key from before would skip the check";
    }

    void start(QProcessEnvironment env)
    {
        app.setProcessEnvironment(env);
        app.start(applicationPath(), {});
        ASSERT_TRUE(app.waitForStarted(10000)) << app.errorString().toStdString();
    }

    // The ids of the application's visible windows named like the setup window.
    QStringList setupWindows()
    {
        const auto ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                         QString::number(app.processId()), QStringLiteral("--name"),
                                                         QStringLiteral("Lumko . Setup")});
        QStringList found;
        // The window itself, not a helper window that carries its name (an icon, a frame): 580 wide.
        for (const QString &id : ids ? ids->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList()) {
            const auto shell = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
            if (shell && shell->contains(QStringLiteral("WIDTH=580\n")))
                found << id;
        }
        return found;
    }

    // The id of the application's setup window, waited for.
    QString waitForSetupWindow()
    {
        QString id;
        (void)QTest::qWaitFor([&] {
            id = setupWindows().value(0);
            return !id.isEmpty() || app.state() != QProcess::Running;
        }, 20000);
        // Placed and framed by the window manager, and the keyboard's: keys typed next reach it.
        if (!id.isEmpty() && !waitUntilFramedAndActive(id))
            ADD_FAILURE() << "the setup window was not framed and activated";
        return id;
    }

    bool setupWindowVisible() { return !setupWindows().isEmpty(); }

    static bool clickIn(const QString &window, const QPoint &at)
    {
        return at.x() >= 0
               && run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                                  QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                                                  QStringLiteral("1")})
                      .has_value();
    }

    // The stored onboarding values as the application last wrote them.
    std::optional<qint64> storedStep() const { return UserDefaults(defaultsFilePath()).integerValue(OnboardingState::currentStepKey); }
    std::optional<bool> storedCompletion() const
    {
        return UserDefaults(defaultsFilePath()).boolValue(OnboardingState::hasCompletedOnboardingKey);
    }

    bool waitForStep(OnboardingStep step, int timeoutMs = 15000)
    {
        const bool reached = QTest::qWaitFor([&] { return storedStep() == OnboardingSteps::rawValue(step); }, timeoutMs);
        if (!reached)
            ADD_FAILURE() << "the setup stayed at step " << storedStep().value_or(-1) << ", not " << OnboardingSteps::rawValue(step);
        return reached;
    }

    // The window sits centred in the screen's available area with its frame (title bar and
    // borders) inside it, clear of the tray strip. Before the window manager framed it the first
    // time the frame is not known: the centre may then be off by up to a title bar.
    static void expectCentredOnTheScreen(const QString &window)
    {
        const auto shell = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        const auto extents = run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
        ASSERT_TRUE(shell && extents);
        QMap<QString, int> values;
        for (const QString &line : shell->split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
        const QRect client(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), values.value(QStringLiteral("WIDTH")),
                           values.value(QStringLiteral("HEIGHT")));
        // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
        const QStringList sides = extents->section(QLatin1Char('='), 1).split(QLatin1Char(','));
        ASSERT_EQ(sides.size(), 4) << extents->toStdString();
        const QRect frame = client.adjusted(-sides[0].trimmed().toInt(), -sides[2].trimmed().toInt(), sides[1].trimmed().toInt(),
                                            sides[3].trimmed().toInt());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize extra = frame.size() - client.size();
        EXPECT_TRUE(std::abs(frame.center().x() - area.center().x()) <= extra.width() + 1
                    && std::abs(frame.center().y() - area.center().y()) <= extra.height() + 1)
            << "window " << describe({client}).toStdString() << ", frame " << describe({frame}).toStdString() << ", area "
            << describe({area}).toStdString();
        EXPECT_TRUE(area.contains(frame)) << "frame " << describe({frame}).toStdString();
    }

    // The setup window as the screen shows it once it `shows` what is asked (waited for), kept for
    // review; nothing when it never did (the last picture is kept all the same).
    static std::optional<QImage> capture(const QString &window, const QString &name,
                                         const std::function<bool(const QImage &)> &shows = {})
    {
        QImage shot;
        const bool shown = DisplayWait::looks(window.toULongLong(), [&](const QImage &picture) { return !shows || shows(picture); }, &shot);
        shot.save(QDir(Screenshot::directory()).filePath(QStringLiteral("onboarding-desktop-%1.png").arg(name)));
        return shown ? std::optional(shot) : std::nullopt;
    }
};

// How many pixels of `image` are `color` (within a small tolerance).
int pixelsOf(const QImage &image, const QColor &color)
{
    int count = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= 6 && std::abs(c.green() - color.green()) <= 6 && std::abs(c.blue() - color.blue()) <= 6)
                ++count;
        }
    }
    return count;
}

// Whether a picture of the setup window shows the focus ring on the control at `control`, drawn
// up to `reach` pixels outside it.
std::function<bool(const QImage &)> focusRingOn(const QRect &control, int reach = 4)
{
    return [control, reach](const QImage &shot) {
        const QRect around = control.adjusted(-reach, -reach, reach, reach);
        // A 2-pixel ring all round gives some four times the sum of the sides.
        return pixelsOf(shot.copy(around), Palette::accent()) >= around.width() + around.height();
    };
}

} // namespace

TEST_F(FirstRunDesktopTest, NewUserWalksFromWelcomeToAllSet)
{
    FakeModelService service;
    service.enqueue(QStringLiteral("models"), Reply::json(200, R"({"data":[]})"));

    const QPoint keyContinue = controlAt(OnboardingStep::apiKey, QStringLiteral("primaryButton"), allGranted,
                                         [](OnboardingTestBed &bed) { bed.storeKey(kTypedKey); });
    const QRect keyField = controlRect(OnboardingStep::apiKey, QStringLiteral("keyField"), allGranted);
    const QPoint done = controlAt(OnboardingStep::allSet, QStringLiteral("doneButton"), allGranted);

    start(environment(service.baseUrl()));
    const QString window = waitForSetupWindow();
    ASSERT_FALSE(window.isEmpty()) << "the setup window did not come up by itself";
    capture(window, QStringLiteral("1-welcome"));
    expectCentredOnTheScreen(window);

    // The keyboard alone: Return is "Get Started".
    ASSERT_TRUE(key(QStringLiteral("Return")));
    // Screen recording and the microphone are there on this desktop: both steps move on by themselves.
    ASSERT_TRUE(waitForStep(OnboardingStep::accessibility, 20000));
    // The hot key was grabbed at launch, before the setup window asked: the step shows its granted
    // screen and moves on by itself like the other two, without a click.
    if (storedStep() == OnboardingSteps::rawValue(OnboardingStep::accessibility))
        capture(window, QStringLiteral("4-accessibility"));
    ASSERT_TRUE(waitForStep(OnboardingStep::apiKey)) << "the accessibility step waited for a click: no granted screen";
    // The key step is drawn, its field with the focus: Return in it starts the check.
    // (The ring goes round the field's box, 12 pixels out.)
    ASSERT_TRUE(capture(window, QStringLiteral("5-api-key"), focusRingOn(keyField, 12))) << "the key field shows no focus";
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), kTypedKey}));
    ASSERT_TRUE(key(QStringLiteral("Return")));
    ASSERT_TRUE(service.waitForRequests(1, 15s)) << "the key was never checked";
    const auto check = service.requests(QStringLiteral("models"));
    ASSERT_EQ(check.size(), 1);
    EXPECT_EQ(check[0].header("Authorization"), QByteArray("Bearer ") + kTypedKey.toUtf8());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto stored = waitForTask(KeychainStore::forApiKey(keyring).read());
        return stored && stored->has_value() && **stored == kTypedKey;
    }, 15000)) << "the verified key is not in the keyring";
    // The check mark and "Key verified" in green (some 200 pixels).
    ASSERT_TRUE(capture(window, QStringLiteral("5-api-key-verified"), [](const QImage &shot) { return pixelsOf(shot, Palette::green()) > 100; }))
        << "the step does not show the verified key";

    ASSERT_TRUE(clickIn(window, keyContinue));
    ASSERT_TRUE(waitForStep(OnboardingStep::allSet));
    capture(window, QStringLiteral("6-all-set"));
    ASSERT_TRUE(clickIn(window, done));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !setupWindowVisible(); }, 10000)) << "the setup window stayed after Done";
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedCompletion() == true; }, 10000));
    EXPECT_EQ(storedStep(), 0);
    EXPECT_EQ(app.state(), QProcess::Running) << "Done ends the setup, not the application";

    // With the setup complete the hot key opens the area selector over the screen; Escape puts it away.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("super+shift+r")}));
    const auto selector = waitForWindow([&](const QRect &r) { return r.size() == screen; }, "area selector");
    ASSERT_TRUE(selector) << "the hot key did not open the area selector";
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});

    // Nothing but the keyring holds the key: not the settings, not any file of the application.
    for (const QString &folder : {QStringLiteral("config"), QStringLiteral("data"), QStringLiteral("cache")}) {
        QDirIterator files(homePath(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_FALSE(file.readAll().contains(kTypedKey.toUtf8())) << file.fileName().toStdString();
        }
    }
    const QByteArray output = app.readAllStandardOutput() + app.readAllStandardError();
    EXPECT_FALSE(output.contains(kTypedKey.toUtf8())) << "the key reached the log";
}

TEST_F(FirstRunDesktopTest, TabThenSpaceOnWelcomeIsQuitAndTheLogSaysSo)
{
    FakeModelService service;
    const QRect quit = controlRect(OnboardingStep::welcome, QStringLiteral("quitButton"), allGranted);
    start(environment(service.baseUrl()));
    const QString window = waitForSetupWindow();
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(key(QStringLiteral("Tab")));
    EXPECT_TRUE(capture(window, QStringLiteral("1-welcome-quit-focused"), focusRingOn(quit))) << "Quit shows no focus";
    ASSERT_TRUE(key(QStringLiteral("space")));
    ASSERT_TRUE(app.waitForFinished(10000)) << "Quit did not end the application";
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(app.readAllStandardError().contains("Quit on the welcome step")) << "a silent quit";
    EXPECT_NE(storedCompletion(), true);
    EXPECT_EQ(storedStep().value_or(0), 0);
}

TEST_F(FirstRunDesktopTest, WithoutASoundServerTheMicrophoneStepSaysNoMicrophoneWasFound)
{
    FakeModelService service;
    const QPoint getStarted = controlAt(OnboardingStep::welcome, QStringLiteral("getStartedButton"), allGranted);

    // For this application the sound server is gone: its socket leads nowhere.
    QProcessEnvironment env = environment(service.baseUrl());
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + homePath(QStringLiteral("no-sound-server")));
    start(env);
    const QString window = waitForSetupWindow();
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(clickIn(window, getStarted));
    ASSERT_TRUE(waitForStep(OnboardingStep::microphone));
    // The amber badge of the no-microphone screen (its 64-point disc alone is some 3000 pixels): a
    // step that shows it stays, where a granted one would have moved on.
    const auto shot = capture(window, QStringLiteral("3-microphone-missing"),
                              [](const QImage &picture) { return pixelsOf(picture, Palette::amber()) > 2000; });
    ASSERT_TRUE(shot) << "no warning screen in onboarding-desktop-3-microphone-missing.png";
    EXPECT_EQ(storedStep(), OnboardingSteps::rawValue(OnboardingStep::microphone));
    EXPECT_LT(pixelsOf(*shot, Palette::green()), 1500) << "a granted screen is shown"; // a switch picture is smaller
}
