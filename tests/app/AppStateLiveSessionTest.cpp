/*
 * Runs AppState over real recording sessions whose capture platform is built from fakes, so start,
 * stop, cancel and failure go through the session adapter asynchronously. Each test starts a
 * recording, polls with event processing until the state it expects appears, then checks where the
 * movie went and what was sent to processing. Movies are written into the test's temporary
 * directory, which SetUp installs as the temporary-files location and TearDown removes again.
 */
#include "app/AppState.h"
#include "pipeline/RecordingSessionAdapter.h"
#include "pipeline/TemporaryFiles.h"
#include "platform/UnsupportedScreenCaptureService.h"
#include "support/FakeCapturePlatform.h"
#include "support/FakeRunServices.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// The application state over real recording sessions on a platform of fakes.
class AppStateLiveSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Routes session movies into the test directory, so tests can check output paths and that
        // no stray file remains.
        TemporaryFiles::setDirectoryForTesting(dir.path());
        app = std::make_unique<AppState>(RecordingSessionAdapter::factory([this] { return fakes.platform(); }), services.services(),
                                         [] { return std::optional<qint64>(); });
        app->setCrashReportSink({});
    }
    void TearDown() override
    {
        // Destroys the state first, so nothing it holds outlives the directory override.
        app.reset();
        TemporaryFiles::setDirectoryForTesting({});
    }

    bool waitForState(const RecordingState &state)
    {
        // Polls while processing events for up to 5000 ms and returns false on timeout, so the
        // caller's ASSERT ends the test.
        return QTest::qWaitFor([&] { return app->state() == state; }, 5000);
    }

    QTemporaryDir dir;
    FakeCapturePlatform fakes;
    FakeRunServices services;
    std::unique_ptr<AppState> app;
};
} // namespace

TEST_F(AppStateLiveSessionTest, StoppedSessionHandsItsMovieToProcessing)
{
    app->startRecording(std::nullopt, {});
    ASSERT_TRUE(waitForState(RecordingState::recording()));
    const QString movie = app->recordingSession()->outputPath();
    // The movie is written under the directory set in SetUp.
    EXPECT_TRUE(movie.startsWith(dir.path()));

    app->stop();
    ASSERT_TRUE(waitForState(RecordingState::processing()));
    // The movie becomes the last recording and is handed to processing by path, and the session
    // object is released once stopped.
    EXPECT_EQ(app->lastRecordingURL(), movie);
    ASSERT_EQ(services.processCalls.size(), 1u);
    EXPECT_EQ(services.processCalls[0].movieFile, movie);
    EXPECT_FALSE(app->recordingSession());
}

TEST_F(AppStateLiveSessionTest, CancelledSessionEndsIdleWithoutItsMovie)
{
    app->startRecording(std::nullopt, {});
    ASSERT_TRUE(waitForState(RecordingState::recording()));
    const QString movie = app->recordingSession()->outputPath();

    app->cancel();
    // Cancel finishes through the session's asynchronous teardown, so the test waits for the
    // session to be released before checking that its file was deleted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->recordingSession(); }, 5000));
    EXPECT_EQ(app->state(), RecordingState::idle());
    EXPECT_FALSE(QFileInfo::exists(movie));
    EXPECT_TRUE(services.processCalls.empty());
}

// The session's own errors reach the classification unchanged.
TEST_F(AppStateLiveSessionTest, SessionErrorsKeepTheirKind)
{
    // With no devices and no default device, the start fails with microphoneUnavailable.
    fakes.microphones->deviceList.clear();
    fakes.microphones->defaultId.reset();
    app->startRecording(std::nullopt, {});
    ASSERT_TRUE(waitForState(RecordingState::failed(RecordingFailureReason::microphoneUnavailable)));

    app->dismiss();
    // One microphone that is also the default lets the second start reach recording.
    fakes.microphones->deviceList = {{QStringLiteral("mic-a"), QStringLiteral("Microphone A")}};
    fakes.microphones->defaultId = QStringLiteral("mic-a");
    app->startRecording(std::nullopt, {});
    ASSERT_TRUE(waitForState(RecordingState::recording()));
    // A failure while running arrives as a failed outcome with its error.
    fakes.microphones->lastCapture->failAtRuntime(Error(QStringLiteral("test"), 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->state().isFailed(); }, 5000));
    EXPECT_EQ(app->state(), RecordingState::failed(RecordingFailureReason::captureInterrupted));
}

// In a session Lumko cannot record, every attempt ends in the one sentence that says so, with
// no movie left behind and nothing sent to processing.
TEST_F(AppStateLiveSessionTest, UnsupportedSessionRefusesEveryRecordingWithOneSentence)
{
    // The fake platform with its screen service replaced by one that refuses capture; the other
    // fakes are kept.
    auto unsupported = std::make_shared<UnsupportedScreenCaptureService>(QStringLiteral("a Wayland session"));
    AppState refusing(RecordingSessionAdapter::factory([&] {
                          CapturePlatform platform = fakes.platform();
                          platform.screens = unsupported;
                          return platform;
                      }),
                      services.services(), [] { return std::optional<qint64>(); });
    refusing.setCrashReportSink({});
    const RecordingState refused = RecordingState::failed(RecordingFailureReason::unsupportedSession);
    // Tried once with no selection and once with an area, so both paths must be refused.
    for (const std::optional<SelectionRect> &selection :
         {std::optional<SelectionRect>(), std::optional<SelectionRect>(SelectionRect{QRectF(10, 10, 200, 100), QStringLiteral("Main"),
                                                                                      SelectionRect::Target::area()})}) {
        refusing.startRecording(selection, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return refusing.state() == refused; }, 5000));
        EXPECT_EQ(FailureReason::message(RecordingFailureReason::unsupportedSession),
                  QStringLiteral("Lumko needs an X11 session to record the screen."));
        // Dismissing returns to idle, so the next attempt starts from a clean state.
        refusing.dismiss();
        ASSERT_TRUE(QTest::qWaitFor([&] { return refusing.state() == RecordingState::idle(); }, 5000));
    }
    EXPECT_TRUE(services.processCalls.empty());
    // The fake writer never received a video and the directory holds no files, so no movie was
    // begun or left behind.
    EXPECT_FALSE(fakes.writer->video) << "no movie was started";
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}
