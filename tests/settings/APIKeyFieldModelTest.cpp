// The key field's model against an in-memory keyring and the loopback fake of the hosted service
// (real HTTP through the real client's key check).
#include "pipeline/OpenAIClient.h"
#include "platform/KeyStore.h"
#include "platform/SecretStore.h"
#include "settings/APIKeyFieldModel.h"
#include "support/FakeModelService.h"
#include "support/FakeSecretStore.h"
#include "support/Listed.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/WaitForTask.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using Reply = FakeModelService::Reply;
using State = APIKeyFieldModel::State;

namespace {
// Tests the API key field's model end to end. Each model reads and writes FakeSecretStore, an
// in-memory keyring, and checks keys through a coroutine that runs a real OpenAIClient key
// validation against the FakeModelService loopback server. Tests drive the model with setRawKey,
// commit and revalidate, then call settle to run the Qt event loop until reading, checking and
// keyring writes are done. The assertions then look at the model's state, its keyringProblem line
// and the fake keyring's entries. The fake's knobs (failure, olderCopyLeft, holdChanges,
// writesTimeOut) stage failing, slow and late keyring work, and the verdicts counter lets tests
// wait for answers the model discards.
const QString service = QStringLiteral("com.quistavel.Lumko");
// The service and account pair is the key into secrets.items. The model's KeychainStore, stored()
// and store() all use the same pair, so the helpers see exactly the entry the model reads and
// writes.
const QString account = QStringLiteral("openai_api_key");

// Each TEST_F gets a fresh keyring, server and counter. Models made within one test share them, so
// a later makeModel reads what an earlier model or store() left, and server.requests() keeps
// counting across models.
class APIKeyFieldModelTest : public ::testing::Test
{
protected:
    // Returns a model that has already settled, so its first keyring read and anything that read
    // started are finished before the test acts.
    std::unique_ptr<APIKeyFieldModel> makeModel()
    {
        OpenAIClient::Settings settings = OpenAIClient::defaultSettings();
        // Points the client at the loopback fake. The 10 s check timeout stays under settle's 15 s
        // wait, so a check that times out still ends before settle gives up.
        settings.baseUrl = server.baseUrl();
        settings.keyCheckTimeout = 10s;
        // A new client is built for every check. The settings are copied into the lambda, and the
        // counter is reached through a pointer to the fixture's field, which lives for the whole
        // test.
        auto check = [settings, verdicts = &verdicts](QString key) -> QCoro::Task<KeyValidationResult> {
            const OpenAIClient client({}, settings);
            const KeyValidationResult verdict = co_await client.validateKey(std::move(key));
            // Counted only after the answer came back and before it is handed over, so the count
            // also covers verdicts the model goes on to ignore.
            ++*verdicts;
            co_return verdict;
        };
        auto model = std::make_unique<APIKeyFieldModel>(KeychainStore(secrets, service, account), check);
        settle(*model);
        return model;
    }

    // Runs the event loop until the model is done with the keyring and the service (a keyring
    // write may follow the verdict).
    void settle(APIKeyFieldModel &model)
    {
        // Waits on three conditions. The keyring write that follows a verdict can still be pending
        // after the state has left checking, which is why secrets.pending is checked too. On a
        // timeout, the ASSERT fails the test and returns only from settle, so the calling test
        // keeps running.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !model.isReadingKeyring() && model.state() != State::checking && secrets.pending == 0; }, 15000));
    }

    std::optional<QString> stored() const
    {
        // Reads the fake directly, not through the model. nullopt means there is no entry at all,
        // which is not the same as an entry holding an empty string.
        const auto it = secrets.items.find({service, account});
        return it == secrets.items.end() ? std::nullopt : std::optional<QString>(QString::fromUtf8(*it));
    }
    // Plants a key as if an earlier session had saved it, bypassing the model. insert replaces any
    // entry already under the pair.
    void store(const QString &key) { secrets.items.insert({service, account}, key.toUtf8()); }

    FakeSecretStore secrets;
    FakeModelService server;
    int verdicts = 0; // answers of the service the model was handed
};
} // namespace

// A key read from the keyring counts as verified and is shown masked, without any request to the
// service. An empty keyring gives an empty field that is unverified.
TEST_F(APIKeyFieldModelTest, OpeningShowsTheStoredKeyMaskedAndVerifiedWithoutARequest)
{
    // The spaces show that the field shows the key as read, without trimming it.
    store(QStringLiteral(" sk-stored "));
    auto model = makeModel();
    EXPECT_EQ(model->rawKey(), QStringLiteral(" sk-stored ")); // untrimmed, as stored
    EXPECT_FALSE(model->isRevealed());
    EXPECT_EQ(model->state(), State::verified);
    EXPECT_TRUE(server.requests().isEmpty());

    // Clearing the keyring makes the next model read nothing; the first model stays alive beside
    // it.
    secrets.items.clear();
    auto empty = makeModel();
    EXPECT_EQ(empty->rawKey(), QString());
    EXPECT_EQ(empty->state(), State::unverified);
}

TEST_F(APIKeyFieldModelTest, CommitTestsTheTrimmedKeyAndStoresItByTheVerdict)
{
    struct Case
    {
        const char *name;
        int status;
        State state;
        bool stored;
    };
    // Rows: 200 gives verified and stored, 401 and 403 give invalid and keep sk-old, and 500 gives
    // no verdict (unverified) yet a commit still stores the key.
    const Case cases[] = {
        {"accepted", 200, State::verified, true},
        {"rejected", 401, State::invalid, false},
        {"forbidden", 403, State::invalid, false},
        {"no verdict", 500, State::unverified, true}, // a commit stores on "unknown"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from sk-old alone, so stored() shows whether the new key replaced it.
        secrets.items.clear();
        store(QStringLiteral("sk-old"));
        auto model = makeModel();
        // One reply is queued for the models path, so the one check this commit sends gets this
        // case's status.
        server.enqueue(QStringLiteral("models"), Reply::json(c.status, "{}"));
        // The surrounding spaces and newline are trimmed for the check and the save: the header
        // carries "Bearer sk-new" and sk-new is what gets stored.
        model->setRawKey(QStringLiteral("  sk-new\n"));
        EXPECT_EQ(model->state(), State::unverified) << "an edit drops the verdict at once";
        model->commit();
        // commit moves to checking at once, before the request has gone out.
        EXPECT_EQ(model->state(), State::checking);
        settle(*model);
        EXPECT_EQ(model->state(), c.state);
        EXPECT_EQ(stored(), c.stored ? QStringLiteral("sk-new") : QStringLiteral("sk-old"));
        EXPECT_EQ(model->rawKey(), QStringLiteral("  sk-new\n")) << "the field keeps what was typed";
        // Listed::last picks the newest request to the models path, which is this case's request.
        EXPECT_EQ(Listed::last(server.requests(QStringLiteral("models"))).header("Authorization"), QByteArray("Bearer sk-new"));
    }
}

// A commit that changes nothing sends no request. Once an edit has dropped the verdict, the same
// text is tested again.
TEST_F(APIKeyFieldModelTest, CommitOfTheVerifiedStoredKeySendsNothingButAnUnverifiedOneIsTestedAgain)
{
    store(QStringLiteral("sk-same"));
    auto model = makeModel();
    model->commit();
    EXPECT_EQ(model->state(), State::verified);
    // The 50 ms wait gives a stray request time to reach the server before the test asserts that
    // none came.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());

    model->setRawKey(QStringLiteral("sk-sam"));
    // The text now equals the stored key, but the edits have dropped the verdict, so this commit
    // must check it again.
    model->setRawKey(QStringLiteral("sk-same")); // edited back: no verdict stands
    server.enqueue(QStringLiteral("models"), Reply::json(200, "{}"));
    model->commit();
    settle(*model);
    // The request count is exactly one, because the first commit sent nothing.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(model->state(), State::verified);
}

// Spaces trim to an empty key, so the commit deletes the stored key. Nothing is sent, the state is
// unverified, and the field still shows the spaces.
TEST_F(APIKeyFieldModelTest, ReturnWithOnlySpacesDeletesTheStoredKey)
{
    store(QStringLiteral("sk-old"));
    auto model = makeModel();
    model->setRawKey(QStringLiteral("   "));
    model->commit();
    settle(*model);
    EXPECT_EQ(model->state(), State::unverified);
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(model->rawKey(), QStringLiteral("   "));
    EXPECT_TRUE(server.requests().isEmpty());
}

// revalidate tests the trimmed field, or the stored key when the field is empty. It stores only on
// a clear verdict, never on an unknown one.
TEST_F(APIKeyFieldModelTest, RevalidateTestsTheTypedElseTheStoredKeyAndStoresNothingWithoutAVerdict)
{
    store(QStringLiteral("sk-stored"));
    auto model = makeModel();
    // With the field empty, revalidate falls back to the stored key, as the Authorization header
    // shows.
    model->setRawKey(QString());
    server.enqueue(QStringLiteral("models"), Reply::json(200, "{}"));
    model->revalidate();
    settle(*model);
    EXPECT_EQ(Listed::last(server.requests()).header("Authorization"), QByteArray("Bearer sk-stored"));
    EXPECT_EQ(model->state(), State::verified);

    model->setRawKey(QStringLiteral("sk-typed"));
    // 503 is no verdict: the state becomes unverified, and the keyring keeps sk-stored instead of
    // the typed key.
    server.enqueue(QStringLiteral("models"), Reply::json(503, "{}"));
    model->revalidate();
    settle(*model);
    EXPECT_EQ(model->state(), State::unverified);
    EXPECT_EQ(stored(), QStringLiteral("sk-stored")) << "revalidate never stores on an unknown verdict";

    secrets.items.clear();
    auto none = makeModel();
    // Requests from the earlier models stay counted, so growth is measured from here.
    const auto before = server.requests().size();
    // No typed key and no stored key leave nothing to test: the state stays unverified and no
    // request goes out.
    none->revalidate();
    EXPECT_EQ(none->state(), State::unverified);
    QTest::qWait(50);
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(APIKeyFieldModelTest, ALateVerdictAfterTheFieldWasClearedOrEditedStoresNothing)
{
    for (const bool clear : {true, false}) {
        SCOPED_TRACE(clear ? "cleared" : "edited");
        secrets.items.clear();
        auto model = makeModel();
        // The reply is held back 600 ms, so the edit below lands while the check for sk-first is
        // still in flight.
        server.enqueue(QStringLiteral("models"), Reply::json(200, "{}").after(600ms));
        model->setRawKey(QStringLiteral("sk-first"));
        model->commit();
        // Waiting until the request reaches the server makes sure the check is really under way
        // before the edit.
        ASSERT_TRUE(server.waitForRequests(server.requests().size() + 1));
        if (clear) {
            // The cleared case also commits, which deletes while nothing is stored. The edited
            // case only types, with no commit.
            model->setRawKey(QString());
            model->commit();
        } else {
            model->setRawKey(QStringLiteral("sk-first-but-changed"));
        }
        EXPECT_EQ(model->state(), State::unverified);
        // The state is already unverified, so it cannot show when the late answer arrives. Only
        // the verdicts counter can, and settle then lets any write it triggered finish.
        const int before = verdicts;
        ASSERT_TRUE(QTest::qWaitFor([&] { return verdicts > before; }, 15000)) << "the late answer never came";
        settle(*model);
        EXPECT_EQ(model->state(), State::unverified);
        // The late 200 for sk-first neither set the state nor stored the key.
        EXPECT_EQ(stored(), std::nullopt);
    }
}

TEST_F(APIKeyFieldModelTest, OnlyTheLatestOfOverlappingChecksCounts)
{
    auto model = makeModel();
    // Replies are taken in queue order, so sk-first gets the slow 200 and sk-second the immediate
    // 401.
    server.enqueue(QStringLiteral("models"), Reply::json(200, "{}").after(800ms)); // the first key, slowly accepted
    server.enqueue(QStringLiteral("models"), Reply::json(401, "{}"));               // the second, rejected at once
    model->setRawKey(QStringLiteral("sk-first"));
    model->commit();
    // sk-first's request must be in flight before the second key is committed, so the two checks
    // overlap.
    ASSERT_TRUE(server.waitForRequests(1));
    model->setRawKey(QStringLiteral("sk-second"));
    model->commit();
    // The first settle returns once sk-second's verdict is in. The wait on verdicts == 2 then
    // catches sk-first's late answer, and the second settle lets any write from it finish.
    settle(*model);
    ASSERT_TRUE(QTest::qWaitFor([&] { return verdicts == 2; }, 15000)) << "the first key's late answer never came";
    settle(*model);
    // The state comes from sk-second's 401. sk-first's later acceptance changes neither the state
    // nor the keyring.
    EXPECT_EQ(model->state(), State::invalid);
    EXPECT_EQ(stored(), std::nullopt) << "the superseded key's late acceptance stored it";
}

TEST_F(APIKeyFieldModelTest, AFailedKeyringSaveIsShownWithItsReasonNeverAsStored)
{
    auto model = makeModel();
    // The failure is set after makeModel, so the first read succeeds and only the save fails.
    secrets.failure = Error(ErrorDomain::keyring, int(KeyringErrorCode::accessDenied), QStringLiteral("the collection is locked"));
    server.enqueue(QStringLiteral("models"), Reply::json(200, "{}"));
    model->setRawKey(QStringLiteral("sk-good"));
    model->commit();
    settle(*model);
    EXPECT_NE(model->state(), State::verified);
    ASSERT_TRUE(model->keyringProblem());
    // The line carries the keyring's own reason and "not stored", but never the key itself.
    EXPECT_TRUE(model->keyringProblem()->contains(QStringLiteral("the collection is locked")));
    EXPECT_TRUE(model->keyringProblem()->contains(QStringLiteral("not stored")));
    EXPECT_FALSE(model->keyringProblem()->contains(QStringLiteral("sk-good")));
    EXPECT_EQ(stored(), std::nullopt);
}

// The line under the key says what the keyring did, for a read, a save and a delete alike; a
// keyring that did not answer is never said to have refused, and no keyring at all is said as such.
// Of two key stores, the line names the one that failed, and one of them not running is not "no
// keyring". A removal that failed says the key was not removed.
TEST_F(APIKeyFieldModelTest, EachKeyringFailureIsSaidAsWhatHappened)
{
    // Shared text for the rows with no keyring at all; each row appends its own instruction.
    const QString noKeyring = QStringLiteral("No keyring is running on this desktop. Lumko keeps your API key only in a Secret Service "
                                             "keyring such as GNOME Keyring, or in KWallet, never in a file");
    struct Case
    {
        const char *what;
        KeyringErrorCode code;
        std::optional<KeyStore> store; // none: the only store there was
        QString read;
        QString save;
        QString remove;
    };
    // Twelve rows: four error codes, each with no named store, KWallet or the Secret Service. Each
    // row gives the expected line after a failed read, a failed save and a failed removal. The
    // keyring's own words appear only for the refused and failed codes.
    const Case cases[] = {
        {"no keyring on the desktop", KeyringErrorCode::unavailable, std::nullopt,
         noKeyring + QStringLiteral(" — start one, then press Revalidate."), noKeyring + QStringLiteral(" — start one, then press Revalidate."),
         noKeyring + QStringLiteral(". The key was not removed — start one, then press Return again.")},
        {"KWallet not running", KeyringErrorCode::unavailable, KeyStore::kwallet,
         QStringLiteral("KWallet isn’t running — start it, then press Revalidate."),
         QStringLiteral("KWallet isn’t running, so the key was not stored — start it, then press Revalidate."),
         QStringLiteral("KWallet isn’t running, so the key was not removed from it — start it, then press Return again.")},
        {"the Secret Service not running", KeyringErrorCode::unavailable, KeyStore::secretService,
         QStringLiteral("Your Secret Service keyring isn’t running — start it, then press Revalidate."),
         QStringLiteral("Your Secret Service keyring isn’t running, so the key was not stored — start it, then press Revalidate."),
         QStringLiteral("Your Secret Service keyring isn’t running, so the key was not removed from it — start it, then press Return "
                        "again.")},

        {"the keyring did not answer", KeyringErrorCode::timedOut, std::nullopt,
         QStringLiteral("Your keyring did not answer — press Revalidate to try again."),
         QStringLiteral("Your keyring did not answer, so the key may not be stored — press Revalidate to try again."),
         QStringLiteral("Your keyring did not answer, so the key may not be removed — press Return to try again.")},
        {"KWallet did not answer", KeyringErrorCode::timedOut, KeyStore::kwallet,
         QStringLiteral("KWallet did not answer — press Revalidate to try again."),
         QStringLiteral("KWallet did not answer, so the key may not be stored — press Revalidate to try again."),
         QStringLiteral("KWallet did not answer, so the key may not be removed — press Return to try again.")},
        {"the Secret Service did not answer", KeyringErrorCode::timedOut, KeyStore::secretService,
         QStringLiteral("Your Secret Service keyring did not answer — press Revalidate to try again."),
         QStringLiteral("Your Secret Service keyring did not answer, so the key may not be stored — press Revalidate to try again."),
         QStringLiteral("Your Secret Service keyring did not answer, so the key may not be removed — press Return to try again.")},

        {"the keyring refused", KeyringErrorCode::accessDenied, std::nullopt,
         QStringLiteral("Your keyring is locked or refused access (its words). Unlock it when it asks, then press Revalidate."),
         QStringLiteral("The key was not stored — the keyring refused (its words). Unlock it, then press Revalidate."),
         QStringLiteral("The key was not removed — the keyring refused (its words). Unlock it, then press Return again.")},
        {"KWallet refused", KeyringErrorCode::accessDenied, KeyStore::kwallet,
         QStringLiteral("KWallet is locked or refused access (its words). Unlock it when it asks, then press Revalidate."),
         QStringLiteral("The key was not stored — KWallet refused (its words). Unlock it, then press Revalidate."),
         QStringLiteral("The key was not removed — KWallet refused (its words). Unlock it, then press Return again.")},
        {"the Secret Service refused", KeyringErrorCode::accessDenied, KeyStore::secretService,
         QStringLiteral("Your Secret Service keyring is locked or refused access (its words). Unlock it when it asks, then press "
                        "Revalidate."),
         QStringLiteral("The key was not stored — your Secret Service keyring refused (its words). Unlock it, then press Revalidate."),
         QStringLiteral("The key was not removed — your Secret Service keyring refused (its words). Unlock it, then press Return "
                        "again.")},

        {"the keyring failed", KeyringErrorCode::failed, std::nullopt,
         QStringLiteral("Couldn’t read your keyring (its words). Press Revalidate to try again."),
         QStringLiteral("The key was not stored — the keyring failed (its words). Press Revalidate to try again."),
         QStringLiteral("The key was not removed — the keyring failed (its words). Press Return to try again.")},
        {"KWallet failed", KeyringErrorCode::failed, KeyStore::kwallet,
         QStringLiteral("Couldn’t read KWallet (its words). Press Revalidate to try again."),
         QStringLiteral("The key was not stored — KWallet failed (its words). Press Revalidate to try again."),
         QStringLiteral("The key was not removed — KWallet failed (its words). Press Return to try again.")},
        {"the Secret Service failed", KeyringErrorCode::failed, KeyStore::secretService,
         QStringLiteral("Couldn’t read your Secret Service keyring (its words). Press Revalidate to try again."),
         QStringLiteral("The key was not stored — your Secret Service keyring failed (its words). Press Revalidate to try again."),
         QStringLiteral("The key was not removed — your Secret Service keyring failed (its words). Press Return to try again.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The reason text stands in each row's expected lines where the keyring's words appear.
        const Error words(ErrorDomain::keyring, int(c.code), QStringLiteral("its words"));
        // KeyStoreError::in tags the error with the store that failed, so the line names that
        // store. Rows without a store use the untagged error.
        const Error failure = c.store ? KeyStoreError::in(*c.store, words) : words;
        secrets.items.clear();
        // The failure is already set when the model is made, so its first read fails.
        secrets.failure = failure;
        auto reading = makeModel();
        EXPECT_EQ(reading->keyringProblem(), std::optional<QString>(c.read));

        // A key the service accepts that the keyring does not take: not shown as verified.
        secrets.failure.reset();
        auto saving = makeModel();
        secrets.failure = failure;
        server.enqueue(QStringLiteral("models"), Reply::json(200, "{}"));
        saving->setRawKey(QStringLiteral("sk-accepted"));
        saving->commit();
        settle(*saving);
        EXPECT_EQ(saving->keyringProblem(), std::optional<QString>(c.save));
        // The service accepted the key, but since the keyring did not take it, the state is
        // unverified, not verified.
        EXPECT_EQ(saving->state(), State::unverified);

        // Here a key is stored and read normally; only the deletion that the empty commit starts
        // fails.
        secrets.failure.reset();
        store(QStringLiteral("sk-stored"));
        auto removing = makeModel();
        secrets.failure = failure;
        removing->setRawKey(QString());
        removing->commit();
        settle(*removing);
        EXPECT_EQ(removing->keyringProblem(), std::optional<QString>(c.remove));
        secrets.failure.reset();
        // The key is still in the keyring after the failed removal.
        EXPECT_EQ(stored(), QStringLiteral("sk-stored"));
    }
}

// A save that stored the key but left an older copy beside it: the key counts as stored and
// verified, and the line says what is left and what removes it.
TEST_F(APIKeyFieldModelTest, AStoredKeyWithAnOlderCopyLeftIsVerifiedAndSaysWhatIsLeft)
{
    // Each row is an error code for the older copy that could not be removed, paired with the line
    // it must produce.
    const struct
    {
        KeyringErrorCode code;
        QString line;
    } cases[] = {
        {KeyringErrorCode::accessDenied, QStringLiteral("Your key is stored, but an older copy of it is left in a locked keyring — unlock "
                                                        "that keyring, then press Revalidate to remove it.")},
        {KeyringErrorCode::timedOut, QStringLiteral("Your key is stored, but your keyring did not answer while older copies were "
                                                    "removed, so one may be left — press Revalidate to try again.")},
        {KeyringErrorCode::failed,
         QStringLiteral("Your key is stored, but an older copy of it couldn’t be removed (its words) — press Revalidate to try again.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.code));
        // Not cleared between rows; store() replaces the entry with sk-old again.
        store(QStringLiteral("sk-old"));
        auto model = makeModel();
        // Set after makeModel, so only the save reports that the new key was stored but an older
        // copy was left.
        secrets.olderCopyLeft = Error(ErrorDomain::keyring, int(c.code), QStringLiteral("its words"));
        server.enqueue(QStringLiteral("models"), Reply::json(200, "{}"));
        model->setRawKey(QStringLiteral("sk-new"));
        model->commit();
        settle(*model);
        EXPECT_EQ(model->state(), State::verified);
        // storedKey is the new key even though cleanup failed.
        EXPECT_EQ(model->storedKey(), QStringLiteral("sk-new"));
        EXPECT_EQ(model->keyringProblem(), std::optional<QString>(c.line));

        // Once the copy is gone, Revalidate says no more.
        secrets.olderCopyLeft.reset();
        server.enqueue(QStringLiteral("models"), Reply::json(200, "{}"));
        // revalidate retries the removal the line asked for. With olderCopyLeft cleared, it
        // succeeds and the line goes away.
        model->revalidate();
        settle(*model);
        EXPECT_EQ(model->state(), State::verified);
        EXPECT_EQ(model->keyringProblem(), std::nullopt);
    }
}

// The field emptied and Return while the save of a key typed before is held up by a slow keyring:
// the removal follows the save, whether a key was stored before or not, so the keyring ends empty,
// the field knows it, and Revalidate on the empty field stores nothing.
TEST_F(APIKeyFieldModelTest, AFieldEmptiedWhileASaveRunsEndsWithTheKeyRemoved)
{
    // Runs once with sk-old stored beforehand and once with nothing stored.
    for (const std::optional<QString> &before : {std::optional<QString>(QStringLiteral("sk-old")), std::optional<QString>()}) {
        SCOPED_TRACE(before ? "a key stored before" : "no key stored before");
        secrets.items.clear();
        if (before)
            store(*before);
        auto model = makeModel();
        // With holdChanges on, each keyring change waits until releaseChange. heldChanges counts
        // the ones waiting.
        secrets.holdChanges = true;
        server.enqueue(QStringLiteral("models"), Reply::json(200, "{}"));
        model->setRawKey(QStringLiteral("sk-new"));
        model->commit(APIKeyFieldModel::CommitTrigger::returnKey);
        // Waits until the save of sk-new is held, so the emptying below happens while the save is
        // still under way.
        ASSERT_TRUE(QTest::qWaitFor([&] { return secrets.heldChanges() == 1; }, 15000));

        model->setRawKey(QString());
        model->commit(APIKeyFieldModel::CommitTrigger::returnKey);
        // A revalidate on the empty field, made while both changes are pending, must not store the
        // key that is being removed.
        model->revalidate(); // on the empty field, while both changes are under way
        // The newest first: a removal that reached the keyring beside the save would end before it.
        ASSERT_TRUE(secrets.releaseChange(true));
        // Releasing one change stores sk-new. So the held change was the save alone: the removal
        // had not been sent beside it.
        EXPECT_EQ(stored(), QStringLiteral("sk-new"));
        // A second held change shows that the removal was sent only after the save ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return secrets.heldChanges() == 1; }, 15000)) << "no removal followed the save";
        ASSERT_TRUE(secrets.releaseChange(true));
        secrets.holdChanges = false;
        settle(*model);
        EXPECT_EQ(stored(), std::nullopt);
        // An empty storedKey means the model knows the keyring holds no key; nullopt would mean it
        // does not know.
        EXPECT_EQ(model->storedKey(), QString());
        EXPECT_EQ(model->keyringProblem(), std::nullopt);

        // Nothing is stored and the field is empty, so revalidate has nothing to test or store.
        model->revalidate();
        settle(*model);
        EXPECT_EQ(stored(), std::nullopt) << "Revalidate on the empty field stored the removed key";
        EXPECT_EQ(model->state(), State::unverified);
    }
}

// A save the keyring did not answer in time may land later: its key counts as maybe stored, and a
// field the user empties removes it (Return or the keyboard moving on), whether the save has landed
// yet or not and whatever was stored before. A removal that fails says so, and Return makes it later.
TEST_F(APIKeyFieldModelTest, ASaveThatTimedOutCountsAsMaybeStoredAndTheEmptiedFieldRemovesIt)
{
    using Trigger = APIKeyFieldModel::CommitTrigger;
    // What the keyring held before the save: nothing, a key, or a key whose first read was
    // refused.
    enum class Before { noKey, key, keyNotRead };
    const struct
    {
        const char *name;
        Before before;
        bool landedFirst;
        Trigger trigger;
    } cases[] = {
        {"no key before, landed, Return", Before::noKey, true, Trigger::returnKey},
        {"no key before, landed, the keyboard moved on", Before::noKey, true, Trigger::focusLeft},
        {"no key before, not landed yet, Return", Before::noKey, false, Trigger::returnKey},
        {"a key before, landed, Return", Before::key, true, Trigger::returnKey},
        {"a key that could not be read, landed, Return", Before::keyNotRead, true, Trigger::returnKey},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        secrets.items.clear();
        if (c.before != Before::noKey)
            store(QStringLiteral("sk-old"));
        // The refusal is in place only while makeModel reads, so the model opens without knowing
        // about sk-old.
        if (c.before == Before::keyNotRead)
            secrets.failure = Error(ErrorDomain::keyring, int(KeyringErrorCode::accessDenied), QStringLiteral("locked"));
        auto model = makeModel();
        secrets.failure.reset();
        // With writesTimeOut on, a save reports a timeout, but the fake keeps it as a late write.
        // lateWrites counts these, and landLateWrites applies them.
        secrets.writesTimeOut = true;
        server.enqueue(QStringLiteral("models"), Reply::json(200, "{}"));
        model->setRawKey(QStringLiteral("sk-new"));
        model->commit(Trigger::returnKey);
        settle(*model);
        secrets.writesTimeOut = false;
        EXPECT_EQ(model->keyringProblem(),
                  QStringLiteral("Your keyring did not answer, so the key may not be stored — press Revalidate to try again."));
        // After a save that timed out, storedKey is nullopt (unknown), not sk-new and not empty.
        EXPECT_EQ(model->storedKey(), std::nullopt) << "a save that may yet land left a known key";
        ASSERT_EQ(secrets.lateWrites(), 1);
        if (c.landedFirst) {
            // The landed cases apply the late save first, so the removal below has a real entry to
            // delete.
            secrets.landLateWrites();
            EXPECT_EQ(stored(), QStringLiteral("sk-new"));
        }

        // In every case the user empties the field and commits with this row's trigger, by Return
        // or by focus leaving.
        model->setRawKey(QString());
        model->commit(c.trigger);
        settle(*model);
        EXPECT_EQ(stored(), std::nullopt) << "the key that landed late was kept";
        // The removal leaves storedKey known empty and clears the timeout line.
        EXPECT_EQ(model->storedKey(), QString());
        EXPECT_EQ(model->keyringProblem(), std::nullopt);
    }

    // The keyring refuses the removal: said, the key still counts, and Return once unlocked removes it.
    secrets.items.clear();
    auto model = makeModel();
    secrets.writesTimeOut = true;
    server.enqueue(QStringLiteral("models"), Reply::json(200, "{}"));
    model->setRawKey(QStringLiteral("sk-new"));
    model->commit(Trigger::returnKey);
    settle(*model);
    secrets.writesTimeOut = false;
    secrets.failure = Error(ErrorDomain::keyring, int(KeyringErrorCode::accessDenied), QStringLiteral("locked"));
    model->setRawKey(QString());
    model->commit(Trigger::returnKey);
    settle(*model);
    EXPECT_EQ(model->keyringProblem(),
              QStringLiteral("The key was not removed — the keyring refused (locked). Unlock it, then press Return again."));
    // The refused removal leaves sk-new in place.
    EXPECT_EQ(stored(), QStringLiteral("sk-new"));
    secrets.failure.reset();
    // With the refusal cleared, Return on the still-empty field retries the removal without any
    // new edit.
    model->commit(Trigger::returnKey);
    settle(*model);
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(model->keyringProblem(), std::nullopt);
}

// A field that is empty because the key could not be read removes nothing, whatever commits it;
// once "Revalidate" reads the key, the field shows it, and only a field the user empties removes it.
TEST_F(APIKeyFieldModelTest, ALockedKeyringIsNotNoKeyAndOnlyAFieldTheUserEmptiedRemovesTheKey)
{
    using Trigger = APIKeyFieldModel::CommitTrigger;
    // The refused first read leaves the field empty, and the line mentions "locked".
    store(QStringLiteral("sk-kept"));
    secrets.failure = Error(ErrorDomain::keyring, int(KeyringErrorCode::accessDenied), QStringLiteral("unlock dismissed"));
    auto model = makeModel();
    ASSERT_TRUE(model->keyringProblem());
    const QString lockedLine = *model->keyringProblem();
    EXPECT_TRUE(lockedLine.contains(QStringLiteral("locked")));
    EXPECT_EQ(model->rawKey(), QString());

    // Unlocked meanwhile: the empty field losing the keyboard removes nothing and says nothing new.
    secrets.failure.reset();
    // Focus leaving an empty field whose key was never read removes nothing and keeps the locked
    // line.
    model->commit(Trigger::focusLeft);
    settle(*model);
    EXPECT_EQ(stored(), QStringLiteral("sk-kept"));
    EXPECT_EQ(model->keyringProblem(), lockedLine);

    // Return removes nothing either, typed into and emptied again or not, and says so.
    const QString nothingRemoved =
        QStringLiteral("Your stored key couldn’t be read, so nothing was removed — press Revalidate to read it again.");
    // Return removes nothing whether the field was left untouched or typed into and emptied.
    // Because the key was never read, an emptied field does not count as a request to delete it.
    for (const bool typedFirst : {false, true}) {
        SCOPED_TRACE(typedFirst ? "typed and emptied" : "untouched");
        if (typedFirst) {
            model->setRawKey(QStringLiteral("sk-"));
            model->setRawKey(QString());
        }
        model->commit(Trigger::returnKey);
        settle(*model);
        EXPECT_EQ(stored(), QStringLiteral("sk-kept"));
        EXPECT_EQ(model->keyringProblem(), nothingRemoved);
    }

    // Revalidate reads the keyring again (its unlock prompt), shows the key and tests it.
    server.enqueue(QStringLiteral("models"), Reply::json(200, "{}"));
    // revalidate reads the now-unlocked keyring again, fills the field masked with sk-kept, and
    // tests that key.
    model->revalidate();
    settle(*model);
    EXPECT_EQ(model->keyringProblem(), std::nullopt);
    EXPECT_EQ(model->state(), State::verified);
    EXPECT_EQ(model->rawKey(), QStringLiteral("sk-kept"));
    EXPECT_FALSE(model->isRevealed());
    EXPECT_EQ(Listed::last(server.requests()).header("Authorization"), QByteArray("Bearer sk-kept"));

    // Leaving the field and Return keep it, with no further check; a field the user empties removes it.
    const auto checks = server.requests().size();
    for (const Trigger trigger : {Trigger::focusLeft, Trigger::returnKey})
        model->commit(trigger);
    settle(*model);
    EXPECT_EQ(stored(), QStringLiteral("sk-kept"));
    EXPECT_EQ(server.requests().size(), checks);
    // Only now, with the read key shown and then emptied by the user, does focus leaving remove
    // it.
    model->setRawKey(QString());
    model->commit(Trigger::focusLeft);
    settle(*model);
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(model->keyringProblem(), std::nullopt);
}

// What "Revalidate" reads is not put over what the user typed: spaces, meant to remove the key.
TEST_F(APIKeyFieldModelTest, RevalidateKeepsTypedSpacesAndTheirCommitStillRemovesTheKey)
{
    store(QStringLiteral("sk-kept"));
    // A failed first read leaves the model without the key, as in the locked test.
    secrets.failure = Error(ErrorDomain::keyring, int(KeyringErrorCode::failed), QStringLiteral("no session"));
    auto model = makeModel();
    secrets.failure.reset();
    // The spaces were typed before the key was known.
    model->setRawKey(QStringLiteral("   ")); // spaces: the user means to remove the key
    server.enqueue(QStringLiteral("models"), Reply::json(200, "{}"));
    // revalidate reads and tests sk-kept (verified) but does not overwrite the typed spaces.
    model->revalidate();
    settle(*model);
    EXPECT_EQ(model->rawKey(), QStringLiteral("   "));
    EXPECT_EQ(model->state(), State::verified);
    // Now that the stored key is known, committing the spaces removes it.
    model->commit();
    settle(*model);
    EXPECT_EQ(stored(), std::nullopt) << "the field the user emptied removes the key once it is known";
}

TEST_F(APIKeyFieldModelTest, ACheckOutlivesTheModelAndStillStoresAValidKey)
{
    auto model = makeModel();
    // The reply is held back 300 ms, so the model is destroyed while its check is still waiting.
    server.enqueue(QStringLiteral("models"), Reply::json(200, "{}").after(300ms));
    model->setRawKey(QStringLiteral("sk-closing"));
    model->commit();
    // The check and its save keep running after the model is gone, and the key is stored within
    // the 10 s wait.
    model.reset(); // the window closed
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().has_value(); }, 10000));
    EXPECT_EQ(stored(), QStringLiteral("sk-closing"));
}

TEST_F(APIKeyFieldModelTest, TheKeyIsNeverLogged)
{
    // LogCapture collects what is logged during this test for log.summary().
    LogCapture log;
    store(QStringLiteral("sk-secret-stored"));
    auto model = makeModel();
    server.enqueue(QStringLiteral("models"), Reply::json(200, "{}"));
    model->setRawKey(QStringLiteral("sk-secret-typed"));
    model->commit();
    settle(*model);
    // The stored key and the typed key share the "sk-secret" prefix, so one substring check covers
    // both.
    for (const QString &line : log.summary())
        EXPECT_FALSE(line.contains(QStringLiteral("sk-secret"))) << line.toStdString();
}
