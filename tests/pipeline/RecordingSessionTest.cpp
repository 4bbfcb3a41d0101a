/*
 * Drives RecordingSession through a fake capture platform and checks how it starts, stops, cancels
 * and fails, what reaches the movie writer and what it reports back. The fixture owns the fakes
 * and a temporary folder for the movie. It also keeps vectors that collect every callback the
 * session makes (elapsed seconds, outcomes, audio levels), along with the lifecycle state seen
 * when each outcome arrives. make() wires a session to those collectors, start() runs its
 * coroutine start to the end, and running() does both. Tests then feed frames and buffers through
 * the last stream and microphone the fakes created, and they wait on the Qt event loop for the
 * outcome, which comes later than stop returns.
 */
#include "common/LogStore.h"
#include "pipeline/RecordingSession.h"
#include "pipeline/RecordingSessionAdapter.h"
#include "pipeline/TemporaryFiles.h"
#include "support/FakeCapturePlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {
using Kind = SessionError::Kind;
using Outcome = RecordingSession::Outcome;
using State = RecordingSession::LifecycleState;

// Turns millisecond counts into the int64 timestamps that frames and buffers carry, so 130 * ms is
// 130'000'000.
constexpr int64_t ms = 1'000'000;

struct RecordingSessionTest : ::testing::Test
{
    QTemporaryDir dir;
    FakeCapturePlatform fakes;
    std::vector<double> elapsed;
    std::vector<Outcome> outcomes;
    // Holds one entry per outcome: the state read through current while the outcome handler runs,
    // which shows whether the session had already reached finished before it reported.
    std::vector<State> stateAtFinish;
    std::vector<float> levels;
    QStringList captureLog;

    void SetUp() override
    {
        // Only capture-category lines are kept, so lines from other categories cannot break the
        // exact list comparisons the tests make.
        LogStore::instance().setSinkForTesting([this](LogLevel, const QString &category, const QString &text) {
            if (category == QLatin1String("capture"))
                captureLog << text;
        });
    }
    // The sink captures this, so it must be cleared before the fixture is destroyed, or later log
    // lines would go into a dead list.
    void TearDown() override { LogStore::instance().setSinkForTesting(nullptr); }

    // The movie lives inside the QTemporaryDir and is deleted with it; tests check whether the
    // session kept or removed it through this path.
    QString moviePath() const { return dir.filePath(QStringLiteral("lumko-test.mov")); }

    // Passing no selection and an empty mic gives the whole display and the default microphone, as
    // StartConfiguresTheWholeDisplayAndTheDefaultMicrophone checks.
    std::shared_ptr<RecordingSession> make(std::optional<SelectionRect> selection = std::nullopt, QString mic = {},
                                           bool withLevels = true)
    {
        // With withLevels false the handler is empty, so the session is given no level callback at
        // all.
        auto levelHandler = withLevels ? RecordingSession::AudioLevelHandler([this](float level) { levels.push_back(level); })
                                       : RecordingSession::AudioLevelHandler();
        std::shared_ptr<RecordingSession> session;
        // The movie path is passed explicitly, so these sessions do not ask TemporaryFiles for
        // one.
        session = RecordingSession::create(
            std::move(selection), std::move(mic), [this](double seconds) { elapsed.push_back(seconds); },
            [this](const Outcome &outcome) {
                outcomes.push_back(outcome);
                // The handler is built before create returns, so it cannot name the session; it
                // reaches it through current, which is set just after. If current is null, idle is
                // recorded.
                stateAtFinish.push_back(current ? current->lifecycleState() : State::idle);
            },
            levelHandler, fakes.platform(), moviePath());
        // Each make() overwrites current, so when a test makes two sessions, only the later one is
        // read by outcome handlers.
        current = session.get();
        return session;
    }

    static Result<void, RunError> start(const std::shared_ptr<RecordingSession> &session)
    {
        // QCoro::waitFor spins the event loop until the start coroutine completes, so every
        // asynchronous start step has run before the result is returned.
        return QCoro::waitFor(session->start());
    }

    std::shared_ptr<RecordingSession> running(std::optional<SelectionRect> selection = std::nullopt)
    {
        auto session = make(std::move(selection));
        auto started = start(session);
        // This check is non-fatal, so a failed start is reported and the test still continues with
        // the returned session.
        EXPECT_TRUE(started.ok());
        return session;
    }

    // qWaitFor processes events while it polls, for at most 5000 ms, and returns false on timeout
    // so the caller's ASSERT stops the test.
    bool waitForOutcome() { return QTest::qWaitFor([this] { return !outcomes.empty(); }, 5000); }
    bool waitForVideo(size_t count)
    {
        // Waits until at least count frames have reached the writer, for tests where the order of
        // later deliveries matters.
        return QTest::qWaitFor([&] { return fakes.writer->videoFrames().size() >= count; }, 5000);
    }

    // These dereference without a check, so they are only usable after a start that got as far as
    // creating that stream or capture.
    FakeScreenStream &stream() { return *fakes.screens->lastStream; }
    FakeMicrophoneCapture &microphone() { return *fakes.microphones->lastCapture; }

    RecordingSession *current = nullptr;
};

// RunError is a variant. This returns its SessionError alternative, or nullopt when it holds
// something else such as a platform Error, so the comparisons below fail with a readable value.
std::optional<SessionError> sessionErrorOf(const RunError &error)
{
    if (const auto *e = std::get_if<SessionError>(&error))
        return *e;
    return std::nullopt;
}
} // namespace

TEST_F(RecordingSessionTest, StartFailuresLeaveTheSessionIdleAndNeverReportAnOutcome)
{
    // Carries the serverNotAnswering audio code, so a microphone start failing with it is classed
    // as soundServerNotAnswering, not as the audioInputSetupFailed that platformError gives.
    const Error platformError(ErrorDomain::capture, 7, QStringLiteral("boom"));
    const Error silence(ErrorDomain::audio, int(AudioErrorCode::serverNotAnswering), QStringLiteral("pa_context_connect: Timeout"));
    // Each case breaks exactly one start step through arrange and names the RunError the start
    // must return.
    struct Case
    {
        const char *name;
        std::function<void(FakeCapturePlatform &)> arrange;
        RunError expected;
    };
    const std::vector<Case> cases = {
        {"content query fails", [&](auto &f) { f.screens->content = platformError; }, platformError},
        {"no display", [](auto &f) { std::get<ShareableContent>(f.screens->content).displays.clear(); },
         SessionError{Kind::noDisplaysAvailable, {}}},
        {"no main screen", [](auto &f) { f.screens->main.reset(); }, SessionError{Kind::noDisplaysAvailable, {}}},
        {"writer cannot be created", [&](auto &f) { f.createWriterError = platformError; }, platformError},
        {"video input refused",
         [&](auto &f) {
             // A refused video input with a writer error keeps that error as the underlying cause;
             // the refused audio input below has none, so its underlying is empty.
             f.writer->addVideoResult = false;
             f.writer->error = platformError;
         },
         SessionError{Kind::writerFailedToStart, platformError}},
        {"audio input refused", [](auto &f) { f.writer->addAudioResult = false; },
         SessionError{Kind::writerFailedToStart, {}}},
        {"no microphone at all", [](auto &f) { f.microphones->defaultId.reset(); },
         SessionError{Kind::noMicrophoneAvailable, {}}},
        {"microphone input cannot be created", [&](auto &f) { f.microphones->createError = platformError; },
         SessionError{Kind::audioInputSetupFailed, platformError}},
        {"microphone output refused", [](auto &f) { f.microphones->addOutputResult = false; },
         SessionError{Kind::audioInputSetupFailed, {}}},
        {"writing does not start", [](auto &f) { f.writer->startResult = false; },
         SessionError{Kind::writerFailedToStart, {}}},
        {"stream output refused", [&](auto &f) { f.screens->addOutputError = platformError; }, platformError},
        {"stream does not start", [&](auto &f) { f.screens->startError = platformError; }, platformError},
        {"microphone does not start", [&](auto &f) { f.microphones->startError = platformError; },
         SessionError{Kind::audioInputSetupFailed, platformError}},
        // The sound server does not answer: known before the start, or found by it.
        {"no answer, so nothing listed", [](auto &f) { f.microphones->stopAnswering(); },
         SessionError{Kind::soundServerNotAnswering, {}}},
        {"microphone start times out", [&](auto &f) { f.microphones->startError = silence; },
         SessionError{Kind::soundServerNotAnswering, silence}},
        {"microphone fails as the server stops answering",
         [&](auto &f) {
             // The classification follows the server's state, not the start error: a generic
             // failure while the server stops answering becomes soundServerNotAnswering and keeps
             // platformError underneath.
             f.microphones->startError = platformError;
             f.microphones->serverAnswers = false;
         },
         SessionError{Kind::soundServerNotAnswering, platformError}},
        // No server runs at all: it is said as such, not as a microphone gone.
        {"no server, so nothing listed", [](auto &f) { f.microphones->stopServer(); }, SessionError{Kind::noSoundServer, {}}},
        {"microphone fails as the server stops",
         [&](auto &f) {
             // Likewise, when the server is gone entirely, the kind becomes noSoundServer and the
             // start error is kept as the underlying cause.
             f.microphones->startError = platformError;
             f.microphones->serverRunning = false;
         },
         SessionError{Kind::noSoundServer, platformError}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh platform per case, so the fault arranged by the previous case does not carry
        // over.
        fakes = FakeCapturePlatform();
        outcomes.clear();
        c.arrange(fakes);
        auto session = make();
        auto started = start(session);
        ASSERT_FALSE(started.ok());
        EXPECT_EQ(started.error(), c.expected);
        EXPECT_EQ(session->lifecycleState(), State::idle);
        // Stop and cancel after a failed start must be no-ops; the check below that no outcome
        // arrives covers both.
        session->stop();
        session->cancel();
        // Nothing is left capturing after a failed start.
        if (FakeScreenStream *stream = fakes.screens->lastStream) {
            EXPECT_FALSE(stream->started);
        }
        // Dropping the session and then processing pending events with a zero wait gives any late
        // outcome a chance to arrive before the emptiness check.
        session.reset();
        QTest::qWait(0);
        EXPECT_TRUE(outcomes.empty());
    }
}

TEST_F(RecordingSessionTest, MicrophoneFailingToStartStopsTheScreenAtOnce)
{
    // The microphone is started after the stream, so its failure must undo a stream that had
    // already started.
    fakes.microphones->startError = Error(ErrorDomain::audio, 3);
    auto session = make();
    ASSERT_FALSE(start(session).ok());
    EXPECT_FALSE(stream().started);
}

// The stream's stop joins its capture thread, which may take a while: the main thread goes on
// meanwhile. The fake stop holds until an event it posts has run on the main thread; a stop made
// on the main thread itself would hold there for the whole bound, the event unrun.
TEST_F(RecordingSessionTest, AFailedStartStopsTheScreenWhileTheMainThreadGoesOn)
{
    // The whileStopping hook runs inside the fake stream's stop. It posts a queued lambda to the
    // main thread and waits up to 20 s for it to run.
    std::mutex mutex;
    std::condition_variable turned;
    bool mainThreadRan = false;
    // Stays nullopt if stop was never called; becomes false if the wait timed out because the main
    // thread was held; becomes true if the main thread ran meanwhile.
    std::optional<bool> ranWhileStopping;
    fakes.screens->whileStopping = [&] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                std::lock_guard lock(mutex);
                mainThreadRan = true;
                turned.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(mutex);
        // wait_for with a predicate returns the predicate's value, so a timeout yields false
        // rather than throwing or hanging.
        ranWhileStopping = turned.wait_for(lock, std::chrono::seconds(20), [&] { return mainThreadRan; });
    };
    // The serverNotAnswering code makes the expected kind soundServerNotAnswering, with this same
    // error as its underlying cause.
    fakes.microphones->startError = Error(ErrorDomain::audio, int(AudioErrorCode::serverNotAnswering));
    auto session = make();
    const auto started = start(session);
    QCoreApplication::processEvents(); // the event of a stop that held the main thread, before it goes

    ASSERT_FALSE(started.ok());
    EXPECT_EQ(sessionErrorOf(started.error()), (SessionError{Kind::soundServerNotAnswering, *fakes.microphones->startError}));
    ASSERT_TRUE(ranWhileStopping.has_value()) << "the screen was not stopped";
    EXPECT_TRUE(*ranWhileStopping) << "the main thread waited for the screen's stop";
    EXPECT_FALSE(stream().started);
}

// A server that does not answer fails the start at once, whichever microphone is chosen: nothing
// stands in for a stored one, and no capture is made.
TEST_F(RecordingSessionTest, AStartWhileTheSoundServerDoesNotAnswerFailsAtOnceWithoutAStandIn)
{
    fakes.microphones->stopAnswering();
    // Both the default (empty id) and a stored id must fail the same way, before any capture is
    // created.
    for (const QString &mic : {QString(), QStringLiteral("mic-b")}) {
        SCOPED_TRACE(mic.toStdString());
        auto session = make(std::nullopt, mic);
        const auto started = start(session);
        ASSERT_FALSE(started.ok());
        EXPECT_EQ(sessionErrorOf(started.error()), (SessionError{Kind::soundServerNotAnswering, {}}));
        EXPECT_EQ(fakes.microphones->lastCapture, nullptr);
        // A fallback would write the 'not found' line seen in the stored-microphone test, so an
        // empty log shows no fallback was tried.
        EXPECT_EQ(captureLog, QStringList()) << "no fallback to the default";
    }
}

TEST_F(RecordingSessionTest, StartTwiceFailsWithAlreadyStartedAndChangesNothing)
{
    auto session = running();
    auto again = start(session);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(sessionErrorOf(again.error()), (SessionError{Kind::alreadyStarted, {}}));
    // The refused second start leaves the running session and its started stream untouched.
    EXPECT_EQ(session->lifecycleState(), State::running);
    EXPECT_TRUE(stream().started);
}

TEST_F(RecordingSessionTest, StartConfiguresTheWholeDisplayAndTheDefaultMicrophone)
{
    auto session = running();
    EXPECT_EQ(session->lifecycleState(), State::running);
    // display(1) selects the whole display; the writer's video input must take the same 1440 width
    // as the stream.
    EXPECT_EQ(stream().filter, ContentFilter::display(1));
    EXPECT_EQ(stream().configuration.width, 1440);
    EXPECT_EQ(stream().configuration.height, 900);
    EXPECT_EQ(stream().queueLabel, QStringLiteral("qm.capture.video"));
    EXPECT_EQ(microphone().device.uniqueId, QStringLiteral("mic-a"));
    EXPECT_EQ(microphone().queueLabel, QStringLiteral("qm.capture.audio"));
    ASSERT_TRUE(fakes.writer->video);
    EXPECT_EQ(fakes.writer->video->width, 1440);
    ASSERT_TRUE(fakes.writer->audio);
    EXPECT_EQ(fakes.writer->audio->formatId, 0x61616320u);
    EXPECT_EQ(fakes.writer->audio->channels, 1);
    EXPECT_EQ(fakes.writer->audio->sampleRate, 44100);
    EXPECT_EQ(fakes.writer->audio->bitRate, 64000);
    // The movie file already exists right after start, before any frame is delivered.
    EXPECT_TRUE(QFile::exists(moviePath()));
}

TEST_F(RecordingSessionTest, StoredMicrophoneIsUsedAndAMissingOneFallsBackToTheDefaultWithOneLogLine)
{
    // A stored id that exists is used without any log line.
    auto chosen = make(std::nullopt, QStringLiteral("mic-b"));
    ASSERT_TRUE(start(chosen).ok());
    EXPECT_EQ(microphone().device.uniqueId, QStringLiteral("mic-b"));
    EXPECT_TRUE(captureLog.isEmpty());

    // An id that is not present falls back to the default, mic-a, and logs exactly one capture
    // line with the id masked.
    auto unplugged = make(std::nullopt, QStringLiteral("usb-gone"));
    ASSERT_TRUE(start(unplugged).ok());
    EXPECT_EQ(microphone().device.uniqueId, QStringLiteral("mic-a"));
    EXPECT_EQ(captureLog, QStringList{QStringLiteral(
                              "persisted mic uniqueID '<private>' not found — falling back to system default")});
}

TEST_F(RecordingSessionTest, OnlyCompleteFramesAreWrittenAndTheMovieStartsAtTheFirstOne)
{
    auto session = running();
    // Frames with an idle or blank status, and a frame whose data is not ready, are never written.
    EXPECT_TRUE(stream().deliver(FakeScreenStream::frame(100 * ms, VideoFrame::idle)));
    stream().deliver(FakeScreenStream::frame(110 * ms, VideoFrame::blank));
    auto notReady = FakeScreenStream::frame(120 * ms);
    notReady.dataReady = false;
    stream().deliver(notReady);
    // Audio before the first written frame has nowhere to go.
    microphone().deliver(FakeMicrophoneCapture::floatBuffer(125 * ms, {0.1f}));
    stream().deliver(FakeScreenStream::frame(130 * ms, VideoFrame::complete));
    stream().deliver(FakeScreenStream::frame(163 * ms)); // no status attachment: written
    // Waiting until both frames reach the writer makes sure the session start is already set at
    // 130 ms before the later audio buffers are judged against it.
    ASSERT_TRUE(waitForVideo(2));
    microphone().deliver(FakeMicrophoneCapture::floatBuffer(129 * ms, {0.1f})); // earlier than the start
    microphone().deliver(FakeMicrophoneCapture::floatBuffer(140 * ms, {0.1f}));

    session->stop();
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(fakes.writer->videoFrames(), (std::vector<int64_t>{130 * ms, 163 * ms}));
    EXPECT_EQ(fakes.writer->audioBuffers(), (std::vector<int64_t>{140 * ms}));
    // The writer's session starts at the first written frame (130 ms), not at the first frame
    // delivered (100 ms).
    EXPECT_EQ(fakes.writer->sessionStart, 130 * ms);
}

TEST_F(RecordingSessionTest, SamplesTheWriterIsNotReadyForAreDropped)
{
    auto session = running();
    // When the writer is not ready, both the frame and the audio buffer are dropped, but the first
    // frame still starts the time line at 100 ms.
    fakes.writer->ready = false;
    stream().deliver(FakeScreenStream::frame(100 * ms));
    microphone().deliver(FakeMicrophoneCapture::floatBuffer(110 * ms, {0.1f}));
    session->stop();
    ASSERT_TRUE(waitForOutcome());
    EXPECT_TRUE(fakes.writer->videoFrames().empty());
    EXPECT_TRUE(fakes.writer->audioBuffers().empty());
    EXPECT_EQ(fakes.writer->sessionStart, 100 * ms); // the time line still began
}

TEST_F(RecordingSessionTest, StopFinishesTheMovieAndReportsItOnce)
{
    auto session = running();
    stream().deliver(FakeScreenStream::frame(100 * ms));
    session->stop();
    // Stop switches to finishing synchronously; the outcome comes later.
    EXPECT_EQ(session->lifecycleState(), State::finishing);
    session->stop();   // a second stop does nothing
    session->cancel(); // nor does a cancel while finishing
    ASSERT_TRUE(waitForOutcome());
    // The extra 50 ms gives a duplicate outcome time to show up before the count is checked.
    QTest::qWait(50);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].kind, Outcome::Kind::finished);
    EXPECT_EQ(outcomes[0].movieFile, moviePath());
    // The session is already finished when its outcome handler runs.
    EXPECT_EQ(stateAtFinish[0], State::finished);
    EXPECT_TRUE(QFile::exists(moviePath()));
    EXPECT_TRUE(fakes.writer->videoFinished);
    EXPECT_TRUE(fakes.writer->audioFinished);
    EXPECT_FALSE(stream().started);
    EXPECT_FALSE(microphone().running);
}

TEST_F(RecordingSessionTest, StopOrCancelBeforeStartDoNothing)
{
    auto session = make();
    session->stop();
    session->cancel();
    EXPECT_EQ(session->lifecycleState(), State::idle);
    // A stop or cancel in idle does not spoil a later start.
    ASSERT_TRUE(start(session).ok()); // still startable
    // Lets any queued callbacks run, so a stray outcome from the earlier stop or cancel would be
    // caught.
    QTest::qWait(0);
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(RecordingSessionTest, CancelRemovesTheMovieWhateverTheWriterReports)
{
    // A writer that does not complete makes a plain stop fail and keep its file, as the next test
    // shows; a cancel deletes the movie anyway.
    fakes.writer->completes = false;
    auto session = running();
    stream().deliver(FakeScreenStream::frame(100 * ms));
    session->cancel();
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(outcomes[0].kind, Outcome::Kind::cancelled);
    EXPECT_FALSE(QFile::exists(moviePath()));
}

TEST_F(RecordingSessionTest, AWriterThatDoesNotCompleteFailsAndKeepsItsFile)
{
    const Error diskFull = Error::posix(ENOSPC);
    struct Case
    {
        std::optional<Error> writerError;
        RunError expected;
    };
    // A writer error is reported as it is. Without one, the failure becomes writerFailedToStart
    // with an empty underlying cause.
    for (const Case &c : {Case{diskFull, diskFull}, Case{std::nullopt, SessionError{Kind::writerFailedToStart, {}}}}) {
        fakes = FakeCapturePlatform();
        fakes.writer->completes = false;
        fakes.writer->error = c.writerError;
        outcomes.clear();
        auto session = running();
        stream().deliver(FakeScreenStream::frame(100 * ms));
        fakes.writer->error = c.writerError; // set again: the session reads it after finishing
        session->stop();
        ASSERT_TRUE(waitForOutcome());
        EXPECT_EQ(outcomes[0].kind, Outcome::Kind::failed);
        EXPECT_EQ(outcomes[0].error, c.expected);
        // A failure while finishing keeps the movie, unlike a stream that stops on its own, which
        // removes it.
        EXPECT_TRUE(QFile::exists(moviePath()));
        // Removed so that the next case's existence check starts from nothing.
        QFile::remove(moviePath());
    }
}

TEST_F(RecordingSessionTest, AStreamThatStopsByItselfFailsTheSessionAndRemovesTheMovie)
{
    auto session = running();
    const Error gone(ErrorDomain::capture, 10, QStringLiteral("window gone"));
    stream().onStoppedWithError(gone); // the platform calls this from its own thread
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(outcomes[0].kind, Outcome::Kind::failed);
    EXPECT_EQ(outcomes[0].error, RunError(gone));
    EXPECT_FALSE(QFile::exists(moviePath()));
    // Exactly two lines are logged, in order: the stream's own error, then the session failing.
    EXPECT_EQ(captureLog, (QStringList{QStringLiteral("screen stream stopped with error: <private>"),
                                       QStringLiteral("failSession: <private>")}));
}

TEST_F(RecordingSessionTest, AStreamErrorWhileFinishingIsOnlyLogged)
{
    auto session = running();
    session->stop();
    // The stream error arrives after stop has moved the session to finishing.
    stream().onStoppedWithError(Error(ErrorDomain::capture, 9));
    ASSERT_TRUE(waitForOutcome());
    QTest::qWait(20);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].kind, Outcome::Kind::finished);
    // While finishing, the error only produces its log line: there is no failSession line, and the
    // outcome stays finished.
    EXPECT_EQ(captureLog, QStringList{QStringLiteral("screen stream stopped with error: <private>")});
}

TEST_F(RecordingSessionTest, AMicrophoneRuntimeErrorFailsTheSession)
{
    const Error lost(ErrorDomain::audio, 6);
    // With an error reported, that error becomes the outcome's error. With none, the session
    // reports audioInputSetupFailed with no underlying cause.
    for (const std::optional<Error> &reported : {std::optional<Error>(lost), std::optional<Error>()}) {
        fakes = FakeCapturePlatform();
        outcomes.clear();
        auto session = running();
        microphone().failAtRuntime(reported);
        ASSERT_TRUE(waitForOutcome());
        EXPECT_EQ(outcomes[0].kind, Outcome::Kind::failed);
        EXPECT_EQ(outcomes[0].error,
                  reported ? RunError(*reported) : RunError(SessionError{Kind::audioInputSetupFailed, {}}));
        EXPECT_FALSE(QFile::exists(moviePath()));
    }
}

TEST_F(RecordingSessionTest, LevelReportsCarryTheLargestPeakAtMostEvery80Milliseconds)
{
    auto session = running();
    // now is the fake clock in seconds; the level timing is read from it, not from the buffers'
    // timestamps.
    auto &now = *fakes.now;
    now = 2000.0;
    // The first buffer reports at once, as its absolute peak: max(|0.2|, |-0.3|) = 0.3.
    microphone().deliver(FakeMicrophoneCapture::floatBuffer(0, {0.2f, -0.3f})); // first buffer: at once
    // This is 62.5 ms after the last report, under the 80 ms spacing, so 0.6 is held back.
    now = 2000.0625;
    microphone().deliver(FakeMicrophoneCapture::floatBuffer(0, {0.6f})); // too soon: accumulated
    // This is 125 ms after the last report, so the largest peak since then, 0.6, is reported and
    // the held value is not lost to the smaller 0.1.
    now = 2000.125;
    microphone().deliver(FakeMicrophoneCapture::floatBuffer(0, {0.1f})); // reports max(0.6, 0.1)
    ASSERT_TRUE(QTest::qWaitFor([this] { return levels.size() >= 2; }, 5000));
    // The extra wait would reveal a third report if the throttle let one through.
    QTest::qWait(20);
    EXPECT_EQ(levels, (std::vector<float>{0.3f, 0.6f}));
}

TEST_F(RecordingSessionTest, WithoutALevelHandlerTheAudioIsStillWritten)
{
    auto session = make(std::nullopt, {}, false);
    ASSERT_TRUE(start(session).ok());
    stream().deliver(FakeScreenStream::frame(100 * ms));
    microphone().deliver(FakeMicrophoneCapture::floatBuffer(110 * ms, {0.5f}));
    session->stop();
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(fakes.writer->audioBuffers().size(), 1u);
    EXPECT_TRUE(levels.empty());
}

TEST_F(RecordingSessionTest, ElapsedReportsAreClockSecondsSinceTheStartAndEndWithFinalisation)
{
    *fakes.now = 500.0;
    auto session = running();
    *fakes.now = 502.5;
    ASSERT_TRUE(QTest::qWaitFor([this] { return !elapsed.empty(); }, 5000));
    EXPECT_DOUBLE_EQ(elapsed.back(), 2.5);
    session->stop();
    // The count is taken right after stop, so it also covers reports that would arrive during
    // finalisation; the 250 ms wait below must add none.
    const size_t reports = elapsed.size();
    ASSERT_TRUE(waitForOutcome());
    QTest::qWait(250);
    EXPECT_EQ(elapsed.size(), reports);
}

TEST_F(RecordingSessionTest, ASessionDroppedWhileRunningStopsCapturingAndRemovesItsMovie)
{
    auto session = running();
    FakeScreenStream *stream = fakes.screens->lastStream;
    stream->deliver(FakeScreenStream::frame(100 * ms));
    // Destroying a running session removes its movie synchronously (the check follows with no
    // wait) and reports no outcome.
    session.reset();
    EXPECT_FALSE(QFile::exists(moviePath()));
    QTest::qWait(20);
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(RecordingSessionTest, ASessionDroppedWhileCancellingStillRemovesItsMovieButReportsNothing)
{
    auto session = running();
    session->cancel();
    session.reset(); // the owner forgets it at once, as after a dismiss
    // Here the removal is awaited rather than checked at once, because the cancel had already
    // begun finishing before the session was dropped.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !QFile::exists(moviePath()); }, 5000));
    QTest::qWait(20);
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(RecordingSessionTest, TheApplicationStatesHandleDrivesTheSessionAndHearsItsOutcome)
{
    TemporaryFiles::setDirectoryForTesting(dir.path()); // movies go to the private temporary folder
    std::vector<RecordingSessionHandle::Outcome> heard;
    std::vector<double> ticks;
    // The factory takes a function that supplies the platform, so the adapter can build its
    // sessions on the fakes.
    auto factory = RecordingSessionAdapter::factory([this] { return fakes.platform(); });
    // The third callback slot is left empty, so no level handler is installed.
    auto handle = factory(std::nullopt, QString(),
                          {[&](double s) { ticks.push_back(s); },
                           [&](const RecordingSessionHandle::Outcome &o) { heard.push_back(o); }, {}});
    ASSERT_TRUE(QCoro::waitFor(handle->start()).ok());
    // The adapter passes no movie path of its own choice: the path comes from the temporary
    // folder, prefixed lumko- and ending in .mov.
    EXPECT_TRUE(handle->outputPath().startsWith(dir.path() + QStringLiteral("/lumko-")));
    EXPECT_TRUE(handle->outputPath().endsWith(QStringLiteral(".mov")));
    EXPECT_TRUE(QFile::exists(handle->outputPath()));
    stream().deliver(FakeScreenStream::frame(100 * ms));
    handle->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.empty(); }, 5000));
    EXPECT_EQ(heard[0].kind, RecordingSessionHandle::Outcome::Kind::finished);
    EXPECT_EQ(heard[0].movieFile, handle->outputPath());
    // The directory override is global, so it is cleared here to keep it from reaching other
    // tests.
    TemporaryFiles::setDirectoryForTesting({});
}

TEST_F(RecordingSessionTest, ARefusedPrivateFolderStopsTheStartBeforeAnythingIsWritten)
{
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    // tmp is a symbolic link to a folder outside, which the temporary folder code must refuse.
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral("tmp"))));
    TemporaryFiles::setDirectoryForTesting(dir.filePath(QStringLiteral("tmp")));
    // No movie path is passed, so the start must get one from the refused folder and fail with a
    // posix error.
    auto session = RecordingSession::create(std::nullopt, QString(), {}, [this](const Outcome &o) { outcomes.push_back(o); },
                                            {}, fakes.platform());
    const auto started = start(session);
    // The override is cleared before the ASSERTs, because a failing ASSERT returns early and would
    // otherwise leave it set.
    TemporaryFiles::setDirectoryForTesting({});
    ASSERT_FALSE(started.ok());
    const auto error = sessionErrorOf(started.error());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, Kind::writerFailedToStart);
    ASSERT_TRUE(error->underlying);
    EXPECT_EQ(error->underlying->domain(), ErrorDomain::posix);
    EXPECT_EQ(session->lifecycleState(), State::idle);
    // No stream exists, so the start failed before any capture was set up.
    EXPECT_EQ(fakes.screens->lastStream, nullptr) << "no capture was set up";
    EXPECT_TRUE(QDir(outside).isEmpty());
}
