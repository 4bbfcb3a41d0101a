/*
 * Tests the pictures MenuBarIconView draws: the logo as a template when idle and red while
 * recording, the tray canvas with its recording dot, the tint chosen for the template, and the
 * panel colour read from an icon's corners. Pixel counts and single-pixel probes check the
 * pictures, and one test writes enlarged copies to the screenshot directory.
 */
#include "support/Screenshot.h"
#include "widgets/MenuBarIconView.h"
#include "widgets/Palette.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
using namespace MenuBarIconView;

// Allows one unit per channel around the palette's recording red, and only on fully opaque pixels,
// so pixels blended at the logo's edges do not count.
bool isRecordingRed(const QColor &c)
{
    const QColor red = Palette::recordingRed();
    return c.alpha() == 255 && std::abs(c.red() - red.red()) <= 1 && std::abs(c.green() - red.green()) <= 1
        && std::abs(c.blue() - red.blue()) <= 1;
}

// Counts the pixels that pass the test, scanning the image row by row.
int countPixels(const QImage &image, const std::function<bool(const QColor &)> &test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

TEST(MenuBarIcon, IdleIsTheUnchangedLogoAsATemplate)
{
    const IconImage idle = makeIconImage(false);
    ASSERT_FALSE(idle.image.isNull());
    EXPECT_TRUE(idle.isTemplate);
    EXPECT_EQ(idle.image.deviceIndependentSize(), QSizeF(kLogoSize, kLogoSize));
    EXPECT_EQ(countPixels(idle.image, isRecordingRed), 0);
    // The logo's own black shape, with transparent space around it.
    EXPECT_GT(countPixels(idle.image, [](const QColor &c) { return c.alpha() == 255 && c.red() == 0; }), 20);
    EXPECT_GT(countPixels(idle.image, [](const QColor &c) { return c.alpha() == 0; }), 100);

    // At a scale of 2.0 the image has twice the pixels (36 × 36) but keeps the same logical size,
    // so kLogoSize is 18.
    const IconImage sharp = makeIconImage(false, 2.0);
    EXPECT_EQ(sharp.image.size(), QSize(36, 36));
    EXPECT_EQ(sharp.image.deviceIndependentSize(), QSizeF(kLogoSize, kLogoSize));
}

TEST(MenuBarIcon, RecordingPaintsOnlyTheLogoRed)
{
    const QImage idle = makeIconImage(false).image;
    const IconImage recording = makeIconImage(true);
    EXPECT_FALSE(recording.isTemplate);
    ASSERT_EQ(recording.image.size(), idle.size());
    // Every pixel keeps its alpha and each opaque one turns red, so the shape is the same and only
    // its colour differs.
    for (int y = 0; y < idle.height(); ++y) {
        for (int x = 0; x < idle.width(); ++x) {
            const QColor before = idle.pixelColor(x, y);
            const QColor after = recording.image.pixelColor(x, y);
            ASSERT_EQ(after.alpha(), before.alpha()) << x << "," << y;
            if (before.alpha() == 255) {
                ASSERT_TRUE(isRecordingRed(after)) << x << "," << y;
            }
        }
    }
}

TEST(MenuBarIcon, TrayPictureHasTheDotOnlyWhileRecording)
{
    const QColor tint(Qt::white);
    const QImage idle = trayImage(false, 1.0, tint);
    const QImage recording = trayImage(true, 1.0, tint);
    EXPECT_EQ(idle.size(), QSize(kCanvasSize, kCanvasSize));
    // The idle template takes the tint; nothing red.
    EXPECT_EQ(countPixels(idle, isRecordingRed), 0);
    EXPECT_GT(countPixels(idle, [](const QColor &c) { return c == QColor(Qt::white); }), 20);
    // The dot's centre: 3 px right of and 2 px below the inset logo's corner, minus its radius.
    const QPoint dotCentre(1 + kLogoSize + 3 - 3, 1 + kLogoSize + 2 - 3);
    EXPECT_TRUE(isRecordingRed(recording.pixelColor(dotCentre)));
    // Two pixels right of the centre is (21, 18), the right edge of the dot's box, where the dark
    // border lies.
    EXPECT_LT(recording.pixelColor(dotCentre.x() + 2, dotCentre.y()).red(), 100) << "the black border";

    // A missing logo: no logo, but the dot still shows while recording.
    const QString missing = QStringLiteral(":/lumko/NoSuchLogo.svg");
    EXPECT_TRUE(makeIconImage(true, 1.0, missing).image.isNull());
    // Without the logo the idle tray picture has no painted pixel at all.
    EXPECT_EQ(countPixels(trayImage(false, 1.0, tint, 1.0, missing), [](const QColor &c) { return c.alpha() > 0; }), 0);
    const QImage dotOnly = trayImage(true, 1.0, tint, 1.0, missing);
    EXPECT_TRUE(isRecordingRed(dotOnly.pixelColor(dotCentre)));
    // Nothing but the dot: every painted pixel lies in its 5 × 5 box at (17, 16).
    const QRect dotBox(17, 16, 5, 5);
    for (int y = 0; y < dotOnly.height(); ++y)
        for (int x = 0; x < dotOnly.width(); ++x)
            if (dotOnly.pixelColor(x, y).alpha() > 0) {
                EXPECT_TRUE(dotBox.contains(x, y)) << x << "," << y;
            }
}

TEST(MenuBarIcon, Screenshots)
{
    // The tray pictures on a light and a dark tray, 8 × enlarged.
    struct Shot
    {
        const char *name;
        bool recording;
        qreal dotOpacity;
        QColor tray;
        QColor tint;
    };
    const Shot shots[] = {
        {"tray-icon-idle-light", false, 1.0, QColor(220, 220, 215), Qt::black},
        {"tray-icon-idle-dark", false, 1.0, QColor(30, 30, 34), Qt::white},
        {"tray-icon-recording-light", true, 1.0, QColor(220, 220, 215), Qt::black},
        {"tray-icon-recording-dark-dimmed-dot", true, 0.6, QColor(30, 30, 34), Qt::white},
    };
    for (const Shot &shot : shots) {
        // Each shot draws the tray picture, made with the shot's dot opacity and tint at a scale
        // of 2.0, into a canvas eight times the canvas size filled with the tray colour; with
        // smooth transforms off each source pixel shows as a sharp block.
        QImage canvas(kCanvasSize * 8, kCanvasSize * 8, QImage::Format_ARGB32);
        canvas.fill(shot.tray);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(canvas.rect(), trayImage(shot.recording, shot.dotOpacity, shot.tint, 2.0));
        painter.end();
        EXPECT_TRUE(canvas.save(QDir(Screenshot::directory()).filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png"))));
    }
}

} // namespace

namespace {
TEST(MenuBarIcon, IdleTintIsTheTraysColourElseTheOneThatContrastsWithThePanel)
{
    const QColor fallback = QColor(20, 20, 20);
    struct Case
    {
        const char *name;
        std::optional<QColor> trayForeground;
        std::optional<QColor> panelBackground;
        QColor expected;
    };
    // The tray's own colour wins whatever the panel; otherwise dark panels, pure blue among them,
    // get white and light ones black, the switch falling between greys 110 and 130; with neither
    // known the fallback is returned.
    const Case cases[] = {
        {"tray says", QColor(200, 180, 10), QColor(0, 0, 0), QColor(200, 180, 10)},
        {"dark panel", std::nullopt, QColor(30, 30, 34), QColor(Qt::white)},
        {"mid-grey panel, dark side", std::nullopt, QColor(110, 110, 110), QColor(Qt::white)},
        {"mid-grey panel, light side", std::nullopt, QColor(130, 130, 130), QColor(Qt::black)},
        {"light panel", std::nullopt, QColor(240, 240, 240), QColor(Qt::black)},
        {"saturated blue panel", std::nullopt, QColor(0, 0, 255), QColor(Qt::white)},
        {"nothing known", std::nullopt, std::nullopt, fallback},
    };
    for (const Case &c : cases)
        EXPECT_EQ(templateTint(c.trayForeground, c.panelBackground, fallback), c.expected) << c.name;
}

TEST(MenuBarIcon, PanelBackgroundIsReadFromTheIconsTransparentCorners)
{
    // The panel colour fills the area and the white square from (1, 1) to (20, 20) leaves a
    // one-pixel rim, so the corners still show the panel; a null image yields no colour.
    QImage area(22, 22, QImage::Format_RGB32);
    area.fill(QColor(40, 50, 60));
    QPainter(&area).fillRect(QRect(1, 1, 20, 20), Qt::white); // the logo itself
    EXPECT_EQ(panelBackground(area), QColor(40, 50, 60));
    EXPECT_EQ(panelBackground(QImage()), std::nullopt);
}
} // namespace
