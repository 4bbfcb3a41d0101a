/*
 * End-to-end checks of a run: AppState built with makeLiveRunServices, fake recording sessions
 * whose output is a written test movie, real ffmpeg media handling, and a loopback model service
 * that answers queued replies per endpoint path. A run moves from recording to processing through
 * frame capture, transcription and chat until it is done or failed. Tests inspect the requests
 * sent, the stage labels, the history file and crash reports. Temporary files are redirected into
 * the test directory for each test and reset afterwards.
 */
#include "app/AppState.h"
#include "app/AppStateLinks.h"
#include "app/LiveRunServices.h"
#include "app/RecentPromptStore.h"
#include "pipeline/SystemPrompt.h"
#include "pipeline/TemporaryFiles.h"
#include "platform/linux/FfmpegMovieMedia.h"
#include "support/CrashReportRecorder.h"
#include "support/FakeModelService.h"
#include "support/FakeRecordingSession.h"
#include "support/FakeSecretStore.h"
#include "support/Listed.h"
#include "support/LogCapture.h"
#include "support/ModelRequestContents.h"
#include "support/ServiceFixtures.h"
#include "support/TestMovieWriter.h"
#include "support/WaitForTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using Reply = FakeModelService::Reply;

namespace {

// An unreadable file gives empty bytes, so a comparison fails instead of the test crashing.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An application state whose recordings are test movies and whose runs go through the real
// processor, the real service clients and the loopback service.
class LiveRunServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Working files made during the run land in the test's own directory and go away with it;
        // TearDown restores the default.
        TemporaryFiles::setDirectoryForTesting(dir.filePath(QStringLiteral("tmp")));
        history = std::make_unique<RecentPromptStore>(historyFile());
    }
    void TearDown() override { TemporaryFiles::setDirectoryForTesting({}); }

    // Wraps a fixed key, or none, as a key source.
    void makeApp(std::optional<QString> key) { makeApp(ServiceFixtures::fixedKey(std::move(key)).source); }
    void makeApp(ApiKeySource keySource)
    {
        app = std::make_unique<AppState>(sessions.factory(),
                                         makeLiveRunServices(ServiceFixtures::fastSettings(service), std::move(keySource),
                                                             std::make_shared<FfmpegMovieMedia>()),
                                         [] { return std::optional<qint64>(); });
        app->setCrashReportSink(reports.sink());
        // Linked so a finished prompt is added to the history store.
        AppStateLinks::linkHistory(*app, history.get());
        // Collects every stage label in the order shown.
        QObject::connect(app.get(), &AppState::processingStageLabelChanged, app.get(),
                         [this] { labels << app->processingStageLabel(); });
    }

    // Records a five-second test movie with sound and stops: the run is processing.
    void recordMovie()
    {
        // Start, the session confirms, the movie is written to its output path, stop, and
        // finalization completes, which hands the movie to processing.
        app->startRecording(std::nullopt, {});
        auto session = sessions.last();
        session->startSucceeds();
        TestMovieRecipe recipe;
        recipe.seconds = 5.0;
        const QString error = TestMovieWriter::write(session->outputPath(), recipe);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        movie = session->outputPath();
        app->stop();
        session->completeFinalization();
        ASSERT_EQ(app->state(), RecordingState::processing());
    }

    bool waitForRunEnd()
    {
        // Pumps the event loop until the run has failed or is done, for at most 60000 ms; false
        // means it timed out.
        return QTest::qWaitFor([this] { return app->state().isFailed() || app->state() == RecordingState::done(); },
                               60000);
    }

    QString historyFile() const { return dir.filePath(QStringLiteral("history/recent_prompts.json")); }

    QTemporaryDir dir;
    FakeSessionFactory sessions{dir.path()};
    FakeModelService service;
    CrashReportRecorder reports;
    std::unique_ptr<RecentPromptStore> history;
    std::unique_ptr<AppState> app;
    QStringList labels;
    QString movie;
};

} // namespace

TEST_F(LiveRunServicesTest, RecordingBecomesAPromptInTheHistory)
{
    service.enqueue(QStringLiteral("audio/transcriptions"),
                    Reply::json(200, ServiceFixtures::transcriptionAnswer(
                                         QStringLiteral("Make the header blue. And bigger."),
                                         {{0.5, 2.0, QStringLiteral("Make the header blue.")},
                                          {2.5, 4.0, QStringLiteral("And bigger.")}})));
    const QString answer = QStringLiteral("# Task\nMake the header blue and bigger.\n");
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(200, ServiceFixtures::chatAnswer(answer, 1200, 80)));
    makeApp(QStringLiteral("sk-test"));
    recordMovie();

    ASSERT_TRUE(waitForRunEnd());
    ASSERT_EQ(app->state(), RecordingState::done());
    EXPECT_EQ(app->generatedPrompt(), answer);
    EXPECT_FALSE(app->resultHadNoNarration());
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Capturing key moments…"), QStringLiteral("Wrapping up…"),
                                   QStringLiteral("Transcribing your narration…"),
                                   QStringLiteral("Writing your prompt…")}));
    // The recorded movie is deleted once processing has used it.
    EXPECT_FALSE(QFileInfo::exists(movie));
    ASSERT_TRUE(app->processedRecording());
    const ProcessedRecording recording = *app->processedRecording();
    EXPECT_EQ(recording.audioURL, QDir(recording.workingDirectory).filePath(QStringLiteral("audio.m4a")));
    ASSERT_EQ(recording.frames.size(), 2); // at 2 and 4 s

    // The narration went up as the processor wrote it.
    const auto transcription = service.requests(QStringLiteral("audio/transcriptions"));
    ASSERT_EQ(transcription.size(), 1);
    EXPECT_EQ(transcription[0].header("Authorization"), QByteArray("Bearer sk-test"));
    const auto form = ModelRequestContents::transcriptionForm(transcription[0]);
    ASSERT_TRUE(form);
    const auto file = ModelRequestContents::formPart(*form, "file");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->filename, QByteArray("audio.m4a"));
    EXPECT_EQ(file->data, bytesOf(recording.audioURL));
    EXPECT_EQ(file->data.mid(4, 4), QByteArray("ftyp"));

    // The frames went inline, in time order between the speech, beside the fixed instructions.
    const auto chat = service.requests(QStringLiteral("chat/completions"));
    ASSERT_EQ(chat.size(), 1);
    EXPECT_EQ(ModelRequestContents::chatSystemText(chat[0]), SystemPrompt::text());
    QStringList order;
    QList<QByteArray> images;
    for (const auto &block : ModelRequestContents::chatUserBlocks(chat[0])) {
        if (block.isImage) {
            EXPECT_EQ(block.dataUrlPrefix, QStringLiteral("data:image/jpeg;base64,"));
            images << block.imageBytes;
        } else {
            order << block.text;
        }
    }
    // Text blocks alternate quoted speech segments labelled with their time range and bare time
    // stamps for frames. Seconds are cut down, so the segment from 2.5 s to 4.0 s shows as
    // 0:02–0:04.
    EXPECT_EQ(order, (QStringList{QStringLiteral("\n[0:00\u20130:02] \"Make the header blue.\""),
                                  QStringLiteral("\n[0:02] "), QStringLiteral("\n[0:02\u20130:04] \"And bigger.\""),
                                  QStringLiteral("\n[0:04] ")}));
    ASSERT_EQ(images.size(), 2);
    // Each inline image matches the frame file on disk byte for byte.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(images[i], bytesOf(recording.frames[i].url));
        EXPECT_TRUE(images[i].startsWith("\xFF\xD8"));
    }

    // The history holds the prompt, on disk as well.
    history.reset();
    const RecentPromptStore reread(historyFile());
    ASSERT_EQ(reread.prompts().size(), 1);
    EXPECT_EQ(reread.prompts().first().prompt, answer.trimmed());
}

// Each service's failure keeps its own type through the live stages, which decides the reason
// and the crash report's stage.
TEST_F(LiveRunServicesTest, ServiceFailuresKeepTheirKind)
{
    // A status of 0 queues no reply for that endpoint and 200 queues a good answer; an empty
    // reportedStage means no crash report is expected.
    struct Case
    {
        const char *what;
        std::optional<QString> key;
        int transcriptionStatus;
        int chatStatus;
        RecordingFailureReason reason;
        QString reportedStage; // empty: no report
    };
    const Case cases[] = {
        {"no key", std::nullopt, 0, 0, RecordingFailureReason::apiKeyMissing, {}},
        {"transcription server error", QStringLiteral("sk-test"), 500, 0, RecordingFailureReason::providerError,
         QStringLiteral("transcription")},
        {"generation server error", QStringLiteral("sk-test"), 200, 500, RecordingFailureReason::providerError,
         QStringLiteral("promptGeneration")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reports.captures.clear();
        // The service keeps its requests across cases, so the count before this case is taken as
        // the baseline.
        const auto before = service.requests().size();
        if (c.transcriptionStatus == 200)
            service.enqueue(QStringLiteral("audio/transcriptions"),
                            Reply::json(200, ServiceFixtures::transcriptionAnswer(QStringLiteral("Hello there."),
                                                                                  {{0, 1, QStringLiteral("Hello there.")}})));
        else if (c.transcriptionStatus != 0)
            service.enqueue(QStringLiteral("audio/transcriptions"), Reply::json(c.transcriptionStatus, "{}"));
        if (c.chatStatus != 0)
            service.enqueue(QStringLiteral("chat/completions"), Reply::json(c.chatStatus, "{}"));
        makeApp(c.key);
        recordMovie();

        ASSERT_TRUE(waitForRunEnd());
        EXPECT_EQ(app->state(), RecordingState::failed(c.reason));
        // The processed recording is kept even after a failure.
        EXPECT_TRUE(app->processedRecording()); // kept for a retry
        if (c.reportedStage.isEmpty()) {
            EXPECT_TRUE(reports.captures.empty());
        } else {
            ASSERT_EQ(reports.captures.size(), 1u);
            EXPECT_EQ(reports.captures[0].stage, c.reportedStage);
        }
        if (!c.key) {
            EXPECT_EQ(service.requests().size(), before); // nothing leaves without a key
        }
        app->dismiss();
    }
}

// A keyring that refuses access fails the run as apiKeyUnreadable, which can be retried. No
// request is sent, no crash report is made, and the log hides the error detail and never contains
// the key.
TEST_F(LiveRunServicesTest, ALockedKeyringIsAFailureOfItsOwnThatCanBeRetried)
{
    FakeSecretStore secrets;
    const KeychainStore store(secrets, QStringLiteral("com.example.test"), KeychainStore::apiKeyAccount);
    // The key is saved before the failure is set, so it exists but cannot be read.
    ASSERT_TRUE(waitForTask(store.save(QStringLiteral("sk-stored-key"))).ok());
    secrets.failure = Error(ErrorDomain::keyring, int(KeyringErrorCode::accessDenied),
                            QStringLiteral("Cannot get secret of a locked object"));
    LogCapture logs;
    makeApp(keychainApiKeySource(store));
    recordMovie();

    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(app->state(), RecordingState::failed(RecordingFailureReason::apiKeyUnreadable));
    EXPECT_TRUE(app->canRetry()) << "the user unlocks the keyring and tries again";
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_TRUE(reports.captures.empty());
    const QStringList lines = logs.summary();
    EXPECT_TRUE(lines.contains(QStringLiteral("state|error|couldn’t read the API key from the keyring: accessDenied: <private>")))
        << lines.join(QLatin1Char('\n')).toStdString();
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("sk-stored-key"))) << line.toStdString();

    // Unlocked: the retry reads the key and the run completes.
    secrets.failure.reset();
    service.enqueue(QStringLiteral("audio/transcriptions"),
                    Reply::json(200, ServiceFixtures::transcriptionAnswer(QStringLiteral("Make it blue."),
                                                                          {{0, 1, QStringLiteral("Make it blue.")}})));
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(200, ServiceFixtures::chatAnswer(QStringLiteral("# Blue"))));
    // The retry reads the key again now that the failure is gone, and the run goes on to done.
    app->retry();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(app->state(), RecordingState::done());
    EXPECT_EQ(Listed::first(service.requests()).header("Authorization"), QByteArray("Bearer sk-stored-key"));
}

// keychainApiKeySource turns an absent key into an empty value but passes every keyring error
// through unchanged as an error, shown here for three error codes.
TEST(KeychainApiKeySourceTest, AKeyringFailureIsAnErrorNotAMissingKey)
{
    FakeSecretStore secrets;
    const KeychainStore store(secrets, QStringLiteral("com.example.test"), KeychainStore::apiKeyAccount);
    const ApiKeySource source = keychainApiKeySource(store);

    EXPECT_EQ(waitForTask(source()).value(), std::nullopt);
    ASSERT_TRUE(waitForTask(store.save(QStringLiteral("sk-stored"))).ok());
    EXPECT_EQ(waitForTask(source()).value(), QStringLiteral("sk-stored"));
    for (const auto code : {KeyringErrorCode::accessDenied, KeyringErrorCode::timedOut, KeyringErrorCode::unavailable}) {
        secrets.failure = Error(ErrorDomain::keyring, int(code));
        const auto read = waitForTask(source());
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), *secrets.failure);
    }
}
