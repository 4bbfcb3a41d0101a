/*
 * Tests UpdaterViewModel against a local UpdateFeedServer. Each test builds a model from a feed
 * URL, a current version and the fixture's shared QNetworkAccessManager, calls checkForUpdates,
 * and reads the UpdateCheckResult carried by checkFinished. The server records every request it
 * receives, so tests can also assert what was fetched, with which method and how often. The cases
 * cover feeds the model refuses, version comparison, one check at a time, malformed or oversized
 * answers, redirects, an unreachable host, and a model destroyed while its check is still running.
 */
#include "app/UpdateFeed.h"
#include "app/UpdaterViewModel.h"
#include "support/UpdateFeedServer.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

using Kind = UpdateCheckResult::Kind;

namespace {
class UpdaterViewModelTest : public ::testing::Test
{
protected:
    // Stops every test at once if the server did not bind, instead of letting each check fail for
    // a reason unrelated to its case.
    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    // Runs one check to its end and returns what it found.
    UpdateCheckResult check(UpdaterViewModel &model)
    {
        // The spy exists before checkForUpdates is called, so even an emission made inside that
        // call is recorded.
        QSignalSpy finished(&model, &UpdaterViewModel::checkFinished);
        model.checkForUpdates();
        // This is EXPECT, not ASSERT, because gtest's ASSERT cannot return from a function that
        // returns a value. On a timeout the spy stays empty, a default result is returned, and the
        // caller's comparisons fail.
        EXPECT_TRUE(finished.wait(10000));
        if (finished.isEmpty())
            return {};
        // The outer first() is the first emission and the inner first() is its first argument,
        // converted from QVariant.
        return finished.first().first().value<UpdateCheckResult>();
    }

    UpdateFeedServer server;
    QNetworkAccessManager network;
};
} // namespace

TEST_F(UpdaterViewModelTest, ChecksStayOffWithoutAnAcceptableFeed)
{
    // An empty URL, plain http, file and ftp: each must leave checking off.
    const QUrl feeds[] = {QUrl(), QUrl(QStringLiteral("http://updates.example.com/feed.json")),
                          QUrl(QStringLiteral("file:///tmp/feed.json")), QUrl(QStringLiteral("ftp://127.0.0.1/feed"))};
    for (const QUrl &feed : feeds) {
        SCOPED_TRACE(feed.toString().toStdString());
        UpdaterViewModel model(feed, QStringLiteral("1.0.0"), &network);
        EXPECT_FALSE(model.canCheckForUpdates());
        QSignalSpy finished(&model, &UpdaterViewModel::checkFinished);
        model.checkForUpdates();
        // One pass of the event loop lets a queued emission arrive, so an empty spy means the call
        // did nothing rather than that it had not finished yet.
        QCoreApplication::processEvents();
        EXPECT_TRUE(finished.isEmpty());
    }
    EXPECT_TRUE(server.requests().isEmpty());

    UpdaterViewModel buildDefault(&network); // this build names no feed
    EXPECT_FALSE(buildDefault.canCheckForUpdates());

    // Only the https feed turns checking on. Its host is never contacted because no check is
    // started.
    UpdaterViewModel https(QUrl(QStringLiteral("https://updates.example.com/feed.json")), QStringLiteral("1.0.0"), &network);
    EXPECT_TRUE(https.canCheckForUpdates()) << "creating the model fetches nothing";
}

TEST_F(UpdaterViewModelTest, TellsWhetherTheFeedNamesANewerVersion)
{
    struct Case
    {
        const char *current;
        const char *feed;
        Kind kind;
    };
    // "1.10" beats "1.0.0" and "1.10.0" beats "1.9.0", so parts compare as numbers, not as text.
    // "1.0" equals "1.0.0", and "1.0.0-beta" does not count as newer than "1.0.0".
    const Case cases[] = {
        {"1.0.0", "1.0.1", Kind::updateAvailable}, {"1.0.0", "1.10", Kind::updateAvailable},
        {"1.9.0", "1.10.0", Kind::updateAvailable}, {"1.0.0", "1.0.0", Kind::upToDate},
        {"1.0", "1.0.0", Kind::upToDate},           {"2.0.0", "1.9.9", Kind::upToDate},
        {"1.0.0", "1.0.0-beta", Kind::upToDate},
    };
    const QString page = QStringLiteral("https://example.com/lumko/download");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.current) + " vs " + c.feed);
        // Each round serves its own case's version at the same path before a fresh model reads it.
        server.serveFeed("/feed.json", QString::fromLatin1(c.feed), page);
        UpdaterViewModel model(server.url(QStringLiteral("/feed.json")), QString::fromLatin1(c.current), &network);
        const UpdateCheckResult result = check(model);
        EXPECT_EQ(result.kind, c.kind);
        // latestVersion echoes the feed string whatever the verdict, while pageUrl is set only
        // when an update is available.
        EXPECT_EQ(result.latestVersion, QString::fromLatin1(c.feed));
        EXPECT_EQ(result.pageUrl, c.kind == Kind::updateAvailable ? QUrl(page) : QUrl());
    }
    // Only the feed was fetched, with a GET; never the page.
    ASSERT_EQ(server.requests().size(), qsizetype(std::size(cases)));
    for (const auto &request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/feed.json");
    }
}

TEST_F(UpdaterViewModelTest, CannotCheckWhileACheckRuns)
{
    server.serveFeed("/feed.json", QStringLiteral("2.0"), QStringLiteral("https://example.com/"));
    UpdaterViewModel model(server.url(QStringLiteral("/feed.json")), QStringLiteral("1.0"), &network);
    QList<bool> seen;
    // Records the value at each change, so seen holds the sequence: false when the check starts,
    // true when it ends.
    QObject::connect(&model, &UpdaterViewModel::canCheckForUpdatesChanged, [&] { seen.append(model.canCheckForUpdates()); });
    QSignalSpy finished(&model, &UpdaterViewModel::checkFinished);
    model.checkForUpdates();
    model.checkForUpdates(); // ignored: one check at a time
    ASSERT_TRUE(finished.wait(10000));
    // Lets events queued behind checkFinished run before the recorded sequence is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (QList<bool>{false, true}));
    EXPECT_TRUE(model.canCheckForUpdates());
    // The ignored second call sent nothing.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(UpdaterViewModelTest, BadAnswersFailTheCheck)
{
    struct Case
    {
        const char *name;
        // Filled as status, body and headers, as the initializers below show.
        UpdateFeedServer::Answer answer;
        QString domain;
        int code;
    };
    const QString feedDomain = UpdateFeed::errorDomain;
    // Each case pairs an answer with its expected error. A non-2xx status fails even with a valid
    // body, a body that is not a JSON object is notJson, and a 302 to another host over plain http
    // is insecureRedirect. A body of maxSize + 10 bytes is tooLarge.
    const Case cases[] = {
        {"not found", {404, "nope", {}}, feedDomain, UpdateFeed::badStatus},
        {"server error", {500, R"({"version":"9.0","url":"https://example.com/"})", {}}, feedDomain, UpdateFeed::badStatus},
        {"not JSON", {200, "<html>", {}}, feedDomain, UpdateFeed::notJson},
        {"JSON array", {200, "[]", {}}, feedDomain, UpdateFeed::notJson},
        {"no version", {200, R"({"url":"https://example.com/"})", {}}, feedDomain, UpdateFeed::badVersion},
        {"version not a number", {200, R"({"version":"latest","url":"https://example.com/"})", {}}, feedDomain,
         UpdateFeed::badVersion},
        {"no page", {200, R"({"version":"9.0"})", {}}, feedDomain, UpdateFeed::badPageUrl},
        {"plain http page", {200, R"({"version":"9.0","url":"http://example.com/"})", {}}, feedDomain,
         UpdateFeed::badPageUrl},
        {"file page", {200, R"({"version":"9.0","url":"file:///bin/sh"})", {}}, feedDomain, UpdateFeed::badPageUrl},
        {"too large", {200, QByteArray(UpdateFeed::maxSize + 10, ' ') + "{}", {}}, feedDomain, UpdateFeed::tooLarge},
        {"redirect off the machine in plain http",
         {302, {}, {{"Location", "http://updates.example.com/feed.json"}}}, feedDomain, UpdateFeed::insecureRedirect},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.serve("/feed.json", c.answer);
        UpdaterViewModel model(server.url(QStringLiteral("/feed.json")), QStringLiteral("1.0"), &network);
        const UpdateCheckResult result = check(model);
        EXPECT_EQ(result.kind, Kind::failed);
        EXPECT_EQ(result.error.domain(), c.domain);
        EXPECT_EQ(result.error.code(), c.code);
        // A failed check never carries a page to open.
        EXPECT_TRUE(result.pageUrl.isEmpty());
    }
}

TEST_F(UpdaterViewModelTest, FollowsARedirectOnTheSameMachine)
{
    // The relative Location resolves on the same server, so the redirect is followed, and the
    // final feed's 3.1 beats 3.0.
    server.serve("/old.json", {301, {}, {{"Location", "/feed.json"}}});
    server.serveFeed("/feed.json", QStringLiteral("3.1"), QStringLiteral("https://example.com/3.1"));
    UpdaterViewModel model(server.url(QStringLiteral("/old.json")), QStringLiteral("3.0"), &network);
    const UpdateCheckResult result = check(model);
    EXPECT_EQ(result.kind, Kind::updateAvailable);
    EXPECT_EQ(result.pageUrl, QUrl(QStringLiteral("https://example.com/3.1")));
}

TEST_F(UpdaterViewModelTest, UnreachableFeedFailsAndChecksCanStartAgain)
{
    const QUrl feed = server.url(QStringLiteral("/feed.json"));
    // The URL is taken first, and then the port is closed, so connecting is refused.
    server.close();
    UpdaterViewModel model(feed, QStringLiteral("1.0"), &network);
    const UpdateCheckResult result = check(model);
    EXPECT_EQ(result.kind, Kind::failed);
    // A connection failure is reported in the URL error domain, not in UpdateFeed's.
    EXPECT_EQ(result.error.domain(), ErrorDomain::url);
    EXPECT_EQ(result.error.code(), int(UrlErrorCode::cannotConnectToHost));
    QCoreApplication::processEvents();
    // A failed check still turns checking back on.
    EXPECT_TRUE(model.canCheckForUpdates());
}

TEST_F(UpdaterViewModelTest, ModelDestroyedDuringACheck)
{
    server.serveFeed("/feed.json", QStringLiteral("2.0"), QStringLiteral("https://example.com/"));
    auto model = std::make_unique<UpdaterViewModel>(server.url(QStringLiteral("/feed.json")), QStringLiteral("1.0"), &network);
    model->checkForUpdates();
    // The model goes away while its request is still outstanding.
    model.reset(); // the reply is aborted; nothing reaches the destroyed model
    // Several passes give any late reply signal a chance to be delivered; the test passes if
    // nothing crashes.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    SUCCEED();
}
