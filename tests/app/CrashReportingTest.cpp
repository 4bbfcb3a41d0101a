/*
 * Tests the crash-reporting module: the enabled setting, the event and breadcrumb hooks that
 * shorten texts and strip identifying data, the tag allow-list, release naming, private-text
 * scrubbing and delivery to a local HTTP endpoint. The fixture points UserDefaults at a temporary
 * settings file, resets the module's global state around each test and collects notice-level log
 * lines. Delivery tests start the client against a LoopbackHttpEndpoint and read back the JSON it
 * posts. The crash test reruns this binary as a child that starts reporting and dies of a signal,
 * then starts reporting in the parent to check the saved record is sent and removed.
 */
#include "app/CrashReporting.h"
#include "app/PrivateTextScrubber.h"

#include "common/LogStore.h"
#include "common/UserDefaults.h"
#include "support/Listed.h"
#include "support/LoopbackHttpEndpoint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

namespace {
using namespace CrashReporting;

// The settings key that isEnabled reads; tests write it to switch reporting on and off mid-test.
const QString enabledKey = QStringLiteral("crashReporting.isEnabled");

struct CrashReportingTest : ::testing::Test
{
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    QStringList logLines;

    // UserDefaults is installed before resetForTesting, so the reset state reads this test's
    // settings. The sink keeps notice level and above as category|text lines.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.json")));
        setUserDefaultsForTesting(defaults.get());
        resetForTesting();
        LogStore::instance().setSinkForTesting([this](LogLevel level, const QString &category, const QString &text) {
            if (level >= LogLevel::notice)
                logLines << category + QLatin1Char('|') + text;
        });
    }
    // Undoes SetUp in reverse: the sink goes first so no log line reaches a fixture being
    // destroyed, and the module is reset before its settings disappear.
    void TearDown() override
    {
        LogStore::instance().setSinkForTesting(nullptr);
        resetForTesting();
        setUserDefaultsForTesting(nullptr);
    }

    // Builds a configuration whose fields are the endpoint, bundle id, version, build and report
    // database path. An empty QUrl gives an empty endpoint, which disables reporting.
    Configuration configuration(const QUrl &endpoint) const
    {
        return {endpoint.toString(), QStringLiteral("com.quistavel.Lumko"), QStringLiteral("1.2.3"),
                QStringLiteral("45"), dir.filePath(QStringLiteral("reports"))};
    }

    // A body that is not a JSON object yields an empty object, so later lookups show up as empty
    // values rather than crashes.
    static QJsonObject body(const LoopbackHttpEndpoint::Request &request)
    {
        return QJsonDocument::fromJson(request.body).object();
    }
};

QString repeated(const QString &unit, int count) { return unit.repeated(count); }

// Events here need only an ID; the hooks fill nothing else in.
CrashEvent eventWithID(const QString &id)
{
    CrashEvent event;
    event.eventID = id;
    return event;
}

// Crashes this process in the way the parent test asks, after starting crash reporting.
void crashAsAChild(const QString &mode);
} // namespace

// Reporting is on when nothing is stored and stays on for values that are not a recognised false.
// "off" and 2 are not recognised, so they read as absent and leave it on.
TEST_F(CrashReportingTest, EnabledUnlessAValueThatConvertsToFalseIsStored)
{
    EXPECT_TRUE(isEnabled());
    const struct
    {
        QVariant stored;
        bool enabled;
    } cases[] = {
        {false, false}, {0, false}, {QStringLiteral("false"), false}, {QStringLiteral("0"), false},
        {true, true},   {1, true},  {QStringLiteral("true"), true},   {QStringLiteral("off"), true},
        {2, true}, // no Boolean: reads as absent
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        defaults->setValue(enabledKey, c.stored);
        EXPECT_EQ(isEnabled(), c.enabled);
    }
}

// Messages are cut to 120 characters plus an ellipsis, counting a base letter with its combining
// accent as one character. 119 a's, an accent and b is 121, so it is cut after the accent, while
// 120 accents (240 code points) are kept whole.
TEST_F(CrashReportingTest, EventHookCutsLongTextsAndStripsWhatIdentifiesTheUser)
{
    struct Row
    {
        QString message;
        QString expected;
    };
    const QString a = QStringLiteral("a");
    const QString accent = QStringLiteral("e\u0301"); // one character made of two code points
    const Row messages[] = {
        {repeated(a, 120), repeated(a, 120)},
        {repeated(a, 121), repeated(a, 120) + QStringLiteral("\u2026")},
        {repeated(a, 119) + accent + QStringLiteral("b"), repeated(a, 119) + accent + QStringLiteral("\u2026")},
        {repeated(accent, 120), repeated(accent, 120)},
    };
    for (const Row &row : messages) {
        CrashEvent event = eventWithID(CrashEvent::newID());
        event.message = row.message;
        EXPECT_EQ(eventHook(event)->message, row.expected);
    }

    CrashEvent event = eventWithID(CrashEvent::newID());
    // Exception values have a larger limit of 200 characters, e.g. 201 a's become 200 plus an
    // ellipsis.
    event.exceptions = {{QStringLiteral("E"), repeated(a, 200)}, {QStringLiteral("F"), repeated(a, 201)}};
    event.extra = {{QStringLiteral("screen"), QStringLiteral("HDMI-1")}};
    event.user = QVariantMap{{QStringLiteral("id"), QStringLiteral("me")}};
    CrashBreadcrumb crumb;
    crumb.category = QStringLiteral("stateMachine");
    crumb.message = repeated(a, 121);
    crumb.data = {{QStringLiteral("path"), QStringLiteral("/home/me")}};
    event.breadcrumbs = {crumb};
    // Debug image paths are reduced to the file name, so the home directory disappears while a
    // bare library name passes unchanged.
    event.debugImages = {{QStringLiteral("/home/me/.local/bin/lumko"), 0x1000}, {QStringLiteral("libc.so.6"), 0x2000}};

    const std::optional<CrashEvent> sent = eventHook(event);
    ASSERT_TRUE(sent);
    EXPECT_EQ(Listed::first(sent->exceptions).value, repeated(a, 200));
    EXPECT_EQ(sent->exceptions[1].value, repeated(a, 200) + QStringLiteral("\u2026"));
    // Extra data, the user and breadcrumb data are dropped entirely, because any of them can
    // identify the user or their machine.
    EXPECT_TRUE(sent->extra.isEmpty());
    EXPECT_FALSE(sent->user.has_value());
    EXPECT_EQ(Listed::first(sent->breadcrumbs).message, repeated(a, 120));
    EXPECT_TRUE(Listed::first(sent->breadcrumbs).data.isEmpty());
    EXPECT_EQ(Listed::first(sent->debugImages).codeFile, QStringLiteral("lumko"));
    EXPECT_EQ(sent->debugImages[1].codeFile, QStringLiteral("libc.so.6"));
}

// lastEventID follows events that pass the hook with a real ID. An empty ID, or an event dropped
// while reporting is off, leaves the previous one.
TEST_F(CrashReportingTest, LastEventIDFollowsTheEventsThatPass)
{
    EXPECT_EQ(lastEventID(), std::nullopt);
    const QString first = CrashEvent::newID();
    const QString second = CrashEvent::newID();
    eventHook(eventWithID(first));
    eventHook(eventWithID(second));
    EXPECT_EQ(lastEventID(), second);
    eventHook(eventWithID(CrashEvent::emptyID()));
    EXPECT_EQ(lastEventID(), second);

    defaults->setValue(enabledKey, false);
    EXPECT_EQ(eventHook(eventWithID(first)), std::nullopt);
    EXPECT_EQ(lastEventID(), second);
}

// Only the four categories survive the breadcrumb hook, matched by exact text, so "AppLifecycle"
// with a capital is dropped. Survivors lose their data and are cut to 120 characters. With
// reporting off even those are dropped.
TEST_F(CrashReportingTest, BreadcrumbHookKeepsOnlyTheFourCategories)
{
    for (BreadcrumbCategory category : {BreadcrumbCategory::appLifecycle, BreadcrumbCategory::stateMachine,
                                        BreadcrumbCategory::pipelineStage, BreadcrumbCategory::permissionChange}) {
        CrashBreadcrumb crumb;
        crumb.category = categoryText(category);
        crumb.message = QString(121, QLatin1Char('m'));
        crumb.data = {{QStringLiteral("k"), 1}};
        const auto kept = breadcrumbHook(crumb);
        ASSERT_TRUE(kept) << crumb.category.toStdString();
        EXPECT_EQ(kept->message, QString(120, QLatin1Char('m')));
        EXPECT_TRUE(kept->data.isEmpty());
    }
    EXPECT_EQ(categoryText(BreadcrumbCategory::permissionChange), QStringLiteral("permissionChange"));
    for (const char *category : {"", "ui.click", "http", "AppLifecycle"}) {
        CrashBreadcrumb crumb;
        crumb.category = QString::fromUtf8(category);
        EXPECT_EQ(breadcrumbHook(crumb), std::nullopt) << category;
    }
    defaults->setValue(enabledKey, false);
    CrashBreadcrumb crumb;
    crumb.category = QStringLiteral("appLifecycle");
    EXPECT_EQ(breadcrumbHook(crumb), std::nullopt);
}

// isAllowedTag checks the key against an allow-list, so apiKey and stage are refused here, and
// then checks the value. Values are refused for 81 or more characters (80 passes), for a
// 32-character token-like run without spaces, for 32 letters of any script, and for a value
// starting with the key prefix sk-. A space breaks a run, so 16 + 1 + 15 characters pass.
TEST_F(CrashReportingTest, TagFilter)
{
    struct Row
    {
        QString key;
        QString value;
        bool kept;
    };
    const Row rows[] = {
        {"errorCode", "providerError", true},
        {"errorCode", QString(31, QLatin1Char('x')), true},
        {"errorCode", QStringLiteral("ab_-12").repeated(5) + QStringLiteral("zz"), false}, // 32, token-like
        {"errorCode", QString(16, QLatin1Char('x')) + QLatin1Char(' ') + QString(15, QLatin1Char('x')), true},
        {"errorCode", QStringLiteral("\u00e9\u00e8").repeated(16), false}, // letters of any script
        {"frameCount", QString(80, QLatin1Char(' ')), true},
        {"frameCount", QString(81, QLatin1Char(' ')), false},
        {"modelName", "sk-", false},
        {"modelName", "sk-a b", false},
        {"networkReachable", "Y", true},
        {"durationSecondsBucket", "30-60", true},
        {"apiKey", "providerError", false},
        {"stage", "x", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(isAllowedTag(row.key, row.value), row.kept) << row.key.toStdString() << "=" << row.value.toStdString();

    // setTags writes stage and label from its arguments, replacing a caller's stage, and keeps
    // only the other tags that pass the filter, dropping the key-like modelName.
    CrashScope scope;
    setTags(scope, QStringLiteral("recording"), QStringLiteral("Recording start failed"),
            {{"errorCode", "writerStartFailed"}, {"stage", "overwritten?"}, {"modelName", "sk-proj-1"}});
    EXPECT_EQ(scope.tags, (QMap<QString, QString>{{"stage", "recording"},
                                                  {"label", "Recording start failed"},
                                                  {"errorCode", "writerStartFailed"}}));
}

TEST_F(CrashReportingTest, ReleaseNameFallsBackPieceByPiece)
{
    EXPECT_EQ(releaseName("com.quistavel.Lumko", "1.2.3", "45"), QStringLiteral("com.quistavel.Lumko@1.2.3+45"));
    EXPECT_EQ(releaseName("", "", ""), QStringLiteral("com.lumko.app@0.0.0+0"));
    EXPECT_EQ(releaseName("id", "", "7"), QStringLiteral("id@0.0.0+7"));
}

// Scrubbing removes directories but keeps file names, including those in file URLs and ~ paths. It
// redacts key-like strings, bearer values, 32-digit hex strings and long mixed tokens, while web
// URLs, plain long words, numbers, hyphenated words and fractions stay as they are.
TEST_F(CrashReportingTest, ScrubbingRemovesPathsKeysAndTokens)
{
    struct Row
    {
        const char *in;
        const char *out;
    };
    const Row rows[] = {
        {"cannot open /home/ada/Videos/lumko-1.mov: no space", "cannot open lumko-1.mov: no space"},
        {"dir ~/secret/work/ gone", "dir work gone"},
        {"(file:///home/ada/x.m4a)", "(x.m4a)"},
        {"POST https://api.openai.com/v1/chat/completions failed", "POST https://api.openai.com/v1/chat/completions failed"},
        {"key sk-proj-abc123 rejected", "key [redacted] rejected"},
        {"Authorization: Bearer abc.def", "Authorization: Bearer [redacted]"},
        {"hash 0123456789abcdef0123456789abcdef", "hash [redacted]"},
        {"token ab_-12ab_-12ab_-12ab_-12ab_-12zz.", "token [redacted]."},
        {"a sentence with a longwordwithoutanydigitsatallinsideofit", "a sentence with a longwordwithoutanydigitsatallinsideofit"},
        {"status 500", "status 500"},
        {"task-force risk-free", "task-force risk-free"},
        {"ratio 3/4", "ratio 3/4"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(scrubPrivateText(QString::fromUtf8(row.in)), QString::fromUtf8(row.out)) << row.in;
}

// Without an endpoint no client starts, and exactly one notice line says reporting is disabled for
// this launch.
TEST_F(CrashReportingTest, WithoutAnEndpointNothingStartsAndOneLineSaysSo)
{
    start(configuration(QUrl()));
    EXPECT_EQ(CrashReportClient::current(), nullptr);
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines[0].startsWith(QStringLiteral("crashReporting|"))) << logLines[0].toStdString();
    EXPECT_TRUE(logLines[0].contains(QStringLiteral("disabled for this launch")));

    // The calls of the rest of the application are harmless, and there is no second attempt.
    addBreadcrumb(BreadcrumbCategory::appLifecycle, BreadcrumbLevel::info, "app launched");
    capture(Error::posix(EIO), QStringLiteral("recording"), "Recording start failed", {});
    LoopbackHttpEndpoint endpoint;
    // A later start with a working endpoint is ignored, because start makes one attempt per run
    // until resetForTesting.
    start(configuration(endpoint.url()));
    EXPECT_EQ(CrashReportClient::current(), nullptr);
    EXPECT_EQ(lastEventID(), std::nullopt);
}

// A plain http endpoint on a remote host is refused like a missing one, with a single log line.
TEST_F(CrashReportingTest, AnEndpointOverPlainHttpElsewhereIsRefused)
{
    start(configuration(QUrl(QStringLiteral("http://reports.example.com/api"))));
    EXPECT_EQ(CrashReportClient::current(), nullptr);
    EXPECT_EQ(logLines.size(), 1);
}

// A captured error is posted as JSON to /report, with the release from the configuration, the
// production environment and the filtered tags. The exception value is reduced to the status, so
// the server's body, with its key, never leaves. The earlier breadcrumbs ride along in order, and
// the 32-character event ID becomes lastEventID.
TEST_F(CrashReportingTest, CapturedErrorsReachTheEndpointScrubbed)
{
    LoopbackHttpEndpoint endpoint;
    start(configuration(endpoint.url()));
    ASSERT_NE(CrashReportClient::current(), nullptr);
    addBreadcrumb(BreadcrumbCategory::appLifecycle, BreadcrumbLevel::info, "app launched");
    addBreadcrumb(BreadcrumbCategory::permissionChange, BreadcrumbLevel::warning, "permission revoked mid-session");

    const QString apiKey = QStringLiteral("sk-gmhr-Ty26HkJ7vZq5Zg0Ba8Ud4Yq7Zb5Kb8Xx");
    TranscriptionError server{TranscriptionError::Kind::server, std::nullopt, 500,
                              QStringLiteral("{\"error\":\"bad key ") + apiKey + QStringLiteral(" for org-private\"}")};
    capture(server, QStringLiteral("transcription"), "Prompt generation failed",
            {{"errorCode", "providerError"}, {"apiKey", apiKey}, {"modelName", apiKey}});
    ASSERT_TRUE(endpoint.waitForRequests(1));

    const LoopbackHttpEndpoint::Request &request = endpoint.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/report");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_FALSE(request.body.contains("sk-"));
    EXPECT_FALSE(request.body.contains("org-private"));
    const QJsonObject event = body(request);
    EXPECT_EQ(event.value("release").toString(), QStringLiteral("com.quistavel.Lumko@1.2.3+45"));
    EXPECT_EQ(event.value("environment").toString(), QStringLiteral("production"));
    EXPECT_EQ(event.value("tags").toObject(), (QJsonObject{{"stage", "transcription"},
                                                           {"label", "Prompt generation failed"},
                                                           {"errorCode", "providerError"}}));
    const QJsonObject exception = event.value("exception").toObject().value("values").toArray().at(0).toObject();
    EXPECT_EQ(exception.value("type").toString(), QStringLiteral("TranscriptionError.server"));
    EXPECT_EQ(exception.value("value").toString(), QStringLiteral("status 500"));
    const QJsonArray crumbs = event.value("breadcrumbs").toArray();
    ASSERT_EQ(crumbs.size(), 2);
    EXPECT_EQ(crumbs[0].toObject().value("message").toString(), QStringLiteral("app launched"));
    EXPECT_EQ(crumbs[1].toObject().value("category").toString(), QStringLiteral("permissionChange"));
    EXPECT_EQ(crumbs[1].toObject().value("level").toString(), QStringLiteral("warning"));
    EXPECT_EQ(lastEventID(), event.value("event_id").toString());
    EXPECT_EQ(event.value("event_id").toString().size(), 32);

    // Details of a wrapped system error keep file names but lose directories and keys.
    const Error writeFailed = Error::posix(ENOSPC, QStringLiteral("writing /home/ada/.cache/Lumko/tmp/lumko-9.mov"))
                                  .wrapped(ErrorDomain::ffmpeg, -28, QStringLiteral("key ") + apiKey);
    capture(SessionError{SessionError::Kind::writerFailedToStart, writeFailed}, QStringLiteral("recording"),
            "Recording start failed", {{"errorCode", "writerStartFailed"}});
    ASSERT_TRUE(endpoint.waitForRequests(2));
    const QByteArray raw = endpoint.requests()[1].body;
    EXPECT_FALSE(raw.contains("/home")) << raw.constData();
    EXPECT_FALSE(raw.contains("sk-")) << raw.constData();
    EXPECT_TRUE(raw.contains("lumko-9.mov")) << raw.constData();
    EXPECT_TRUE(raw.contains("SessionError.writerFailedToStart"));
}

// While reporting is off, breadcrumbs and captures are discarded rather than queued. After it is
// turned back on, exactly one request arrives, holding only the later breadcrumb.
TEST_F(CrashReportingTest, NothingLeavesWhileReportsAreOff)
{
    LoopbackHttpEndpoint endpoint;
    start(configuration(endpoint.url()));
    defaults->setValue(enabledKey, false);
    addBreadcrumb(BreadcrumbCategory::stateMachine, BreadcrumbLevel::info, "recording started");
    capture(Error::posix(EIO), QStringLiteral("recording"), "Recording start failed", {{"errorCode", "streamStartFailed"}});

    defaults->setValue(enabledKey, true);
    QSignalSpy delivered(CrashReportClient::current(), &CrashReportClient::eventDelivered);
    addBreadcrumb(BreadcrumbCategory::pipelineStage, BreadcrumbLevel::info, "processing started");
    capture(Error::posix(EIO), QStringLiteral("processing"), "Processing pipeline failed", {{"errorCode", "processingFailed"}});
    ASSERT_TRUE(endpoint.waitForRequests(1));
    // The spy exists before the capture, so a delivery that already happened is seen in count and
    // only a later one needs wait.
    ASSERT_TRUE(delivered.count() > 0 || delivered.wait());

    ASSERT_EQ(endpoint.requests().size(), 1);
    const QJsonObject event = body(endpoint.requests()[0]);
    EXPECT_EQ(event.value("tags").toObject().value("stage").toString(), QStringLiteral("processing"));
    const QJsonArray crumbs = event.value("breadcrumbs").toArray();
    ASSERT_EQ(crumbs.size(), 1);
    EXPECT_EQ(crumbs[0].toObject().value("message").toString(), QStringLiteral("processing started"));
}

// The crash path, for real: a child process (this program again) starts crash reporting and dies
// of a fatal signal; a second start finds the record and sends it.
TEST_F(CrashReportingTest, CrashRecordIsSentAtTheNextStart)
{
    // Each mode crashes a fresh child. The overflow mode is expected to be reported as SIGSEGV,
    // like the null store, and abort as SIGABRT.
    for (const char *mode : {"segv", "overflow", "abort"}) {
        SCOPED_TRACE(mode);
        QTemporaryDir childDir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child finds its settings and reports directory and its crash mode in these
        // variables; the filter runs only the CrashChild test.
        env.insert(QStringLiteral("LUMKO_CRASH_CHILD_DIR"), childDir.path());
        env.insert(QStringLiteral("LUMKO_CRASH_CHILD_MODE"), QString::fromLatin1(mode));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(childDir.path());
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CrashChild.*")});
        // Waits up to 60 seconds; the child must end by a crash, and its output is printed if it
        // exits normally.
        ASSERT_TRUE(child.waitForFinished(60'000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().constData();

        const QString reports = childDir.filePath(QStringLiteral("Lumko/reports"));
        // Both directories the child created are owner-only (0700), and the record file inside is
        // owner read-write only (0600).
        for (const QString &folder : {childDir.filePath(QStringLiteral("Lumko")), reports})
            EXPECT_EQ(QFile(folder).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                                       | QFile::WriteUser | QFile::ExeUser)
                << folder.toStdString();
        const QStringList records = QDir(reports).entryList({QStringLiteral("*.crash")}, QDir::Files);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(QFile(QDir(reports).filePath(records[0])).permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

        // Reset lets this process start again. Pointing databasePath at the child's reports
        // directory makes the start find and send the child's record.
        resetForTesting();
        LoopbackHttpEndpoint endpoint;
        Configuration config = configuration(endpoint.url());
        config.databasePath = reports;
        start(config);
        ASSERT_NE(CrashReportClient::current(), nullptr);
        QSignalSpy delivered(CrashReportClient::current(), &CrashReportClient::eventDelivered);
        ASSERT_TRUE(endpoint.waitForRequests(1));
        ASSERT_TRUE(delivered.count() > 0 || delivered.wait());
        // A sent record is deleted from disk.
        EXPECT_TRUE(QDir(reports).entryList({QStringLiteral("*.crash")}, QDir::Files).isEmpty());

        const QByteArray raw = endpoint.requests()[0].body;
        EXPECT_FALSE(raw.contains(childDir.path().toUtf8()));
        const QJsonObject event = body(endpoint.requests()[0]);
        EXPECT_EQ(event.value("level").toString(), QStringLiteral("fatal"));
        // The release is the child's 9.9.9+99 rather than this process's 1.2.3+45, which proves
        // the sent event is the child's saved record.
        EXPECT_EQ(event.value("release").toString(), QStringLiteral("com.quistavel.Lumko@9.9.9+99"));
        const QJsonObject exception = event.value("exception").toObject().value("values").toArray().at(0).toObject();
        EXPECT_EQ(exception.value("type").toString(),
                  QString::fromLatin1(qstrcmp(mode, "abort") == 0 ? "SIGABRT" : "SIGSEGV"));
        // The default of true makes a missing handled flag fail too.
        EXPECT_FALSE(exception.value("mechanism").toObject().value("handled").toBool(true));
        const QJsonArray crumbs = event.value("breadcrumbs").toArray();
        // The child's two breadcrumbs are carried in the record, with the later one second.
        ASSERT_EQ(crumbs.size(), 2);
        EXPECT_EQ(crumbs[1].toObject().value("message").toString(), QStringLiteral("recording started"));
        EXPECT_FALSE(event.value("stacktrace").toObject().value("frames").toArray().isEmpty());
        QStringList images;
        for (const QJsonValue &image : event.value("debug_meta").toObject().value("images").toArray())
            images << image.toObject().value("code_file").toString();
        // The debug images include this test binary by file name only, and no image keeps a
        // directory.
        EXPECT_TRUE(images.contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
        for (const QString &image : images)
            EXPECT_FALSE(image.contains(QLatin1Char('/'))) << image.toStdString();
        EXPECT_EQ(lastEventID(), event.value("event_id").toString());
    }
}

// A valid record, a garbage file and one cut short before its signal line are prepared. Starting
// with reporting off deletes all three, so none is sent once it is turned back on.
TEST_F(CrashReportingTest, CrashRecordsAreDroppedWhileReportsAreOffAndWhenUnreadable)
{
    const QString reports = dir.filePath(QStringLiteral("reports"));
    QDir().mkpath(reports);
    CrashEvent prepared;
    prepared.eventID = CrashEvent::newID();
    prepared.level = QStringLiteral("fatal");
    // A record is the compact JSON event on its first line followed by key=value lines; the
    // cut-short copy keeps only the JSON.
    const QByteArray record = QJsonDocument(prepared.toJson()).toJson(QJsonDocument::Compact)
        + "\nsignal=11\ntime=1700000000\nframes=401000,401100\n";
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(QDir(reports).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("a.crash"), record);
    write(QStringLiteral("b.crash"), "not a record");
    write(QStringLiteral("c.crash"), record.left(record.indexOf("signal="))); // cut short

    defaults->setValue(enabledKey, false);
    LoopbackHttpEndpoint endpoint;
    Configuration config = configuration(endpoint.url());
    config.databasePath = reports;
    start(config);
    EXPECT_TRUE(QDir(reports).entryList({QStringLiteral("*.crash")}, QDir::Files).isEmpty());

    // The first request that arrives afterwards is the next captured error, not the old crash.
    defaults->setValue(enabledKey, true);
    // The first request after re-enabling is this new error, at level error, and lastEventID is
    // not the old record's ID.
    capture(Error::posix(EIO), QStringLiteral("processing"), "Processing pipeline failed", {});
    ASSERT_TRUE(endpoint.waitForRequests(1));
    EXPECT_EQ(body(endpoint.requests()[0]).value("level").toString(), QStringLiteral("error"));
    EXPECT_NE(lastEventID(), prepared.eventID);
}

// Outside the crash test the mode variable is unset, so this test skips. When run as the child it
// must die inside crashAsAChild; returning is a failure.
TEST(CrashChild, DiesOfAFatalSignal)
{
    const QString mode = qEnvironmentVariable("LUMKO_CRASH_CHILD_MODE");
    if (mode.isEmpty())
        GTEST_SKIP() << "runs only as the child process of CrashRecordIsSentAtTheNextStart";
    crashAsAChild(mode);
    FAIL() << "still alive";
}

namespace {
// Each call holds a 4 KiB volatile frame and uses it after the recursive call returns, so every
// frame stays on the stack until the stack overflows.
int recurse(int depth, int limit)
{
    volatile char frame[4096];
    frame[0] = char(depth);
    if (depth >= limit)
        return frame[0];
    return recurse(depth + 1, limit) + frame[0];
}

// The undefined-behaviour sanitizer would stop the deliberate null store before the signal.
__attribute__((no_sanitize("undefined"))) void crashAsAChild(const QString &mode)
{
    // Both the soft and hard core-size limits are zero.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore); // a core file is not what this test wants
    const QString dir = qEnvironmentVariable("LUMKO_CRASH_CHILD_DIR");
    // Static, so the settings object stays valid for the reporting module while the process runs.
    static UserDefaults defaults(dir + QStringLiteral("/settings.json"));
    setUserDefaultsForTesting(&defaults);
    // Nothing listens on the discard port: the child sends nothing itself.
    start({QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("com.quistavel.Lumko"), QStringLiteral("9.9.9"),
           QStringLiteral("99"), dir + QStringLiteral("/Lumko/reports")});
    addBreadcrumb(BreadcrumbCategory::appLifecycle, BreadcrumbLevel::info, "app launched");
    addBreadcrumb(BreadcrumbCategory::stateMachine, BreadcrumbLevel::info, "recording started");
    // The unset variable reads as 0, so the store targets address zero and raises SIGSEGV.
    if (mode == QLatin1String("segv")) {
        // An address the compiler cannot prove null, so the store really happens.
        volatile int *target = reinterpret_cast<volatile int *>(quintptr(qEnvironmentVariableIntValue("LUMKO_NO_SUCH_VARIABLE")));
        *target = 1;
    } else if (mode == QLatin1String("overflow")) {
        // The unset variable reads as 0, so the limit is the largest int, far deeper than the
        // stack can go.
        recurse(0, std::numeric_limits<int>::max() - qEnvironmentVariableIntValue("LUMKO_NO_SUCH_VARIABLE"));
    } else {
        // Raises SIGABRT, which the parent expects as the exception type for this mode.
        std::abort();
    }
}
} // namespace
