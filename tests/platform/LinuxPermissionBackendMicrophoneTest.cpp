// The microphone check's rules over questions the test answers, on a clock the test moves and with
// sources the test changes: when a check waits, when it takes an answer that came late and when
// the devices have changed under that answer, and when it asks anew. The real sound server's part
// is in desktop/LinuxPermissionBackendTest.cpp.
#include "platform/linux/LinuxPermissionBackend.h"
#include "support/Listed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Mic = PermissionBackend::MicrophoneAuthorization;
using Check = PermissionBackend::MicrophoneCheck;
using State = MicrophoneQuestion::State;
using TimePoint = std::chrono::steady_clock::time_point;

namespace {
constexpr auto timeout = 500ms;

// How a server answers a question: what, and how long after it was asked.
struct Answering
{
    Mic answer;
    std::chrono::milliseconds after;
};
constexpr auto atOnce = 10ms; // well within the check's wait

std::string traced(const char *name, Check check)
{
    return std::string(name) + (check == Check::poll ? ", poll" : ", on demand");
}

// A sound server whose every answer the test gives, its sources as the device watch follows them,
// and the time it is: a question stays unanswered until the test answers it, unless the server is
// set to answer the questions asked from then on. Time passes only when the test moves it.
struct ScriptedServer
{
    struct Question
    {
        TimePoint askedAt;
        State state = State::asking;
        Mic answer = Mic::unavailable;
        TimePoint answeredAt;
        std::optional<Answering> answering;
    };

    // The device watch's latest listing: about which sources, what it says, and when it is in.
    struct Listing
    {
        std::uint64_t sources;
        Mic says;
        TimePoint in;
    };

    TimePoint now = TimePoint() + 1h;
    std::uint64_t sources = 0; // the number of the sources' list, as the device watch holds it
    std::optional<Listing> listing;
    std::vector<std::shared_ptr<Question>> asked;
    std::optional<Answering> answering; // of the questions asked from now on
    int waits = 0;                      // checks that waited on an unanswered question

    std::shared_ptr<Question> last() const { return Listed::last(asked); }
    // The last question's answer, `after` its asking.
    void answerLast(Mic answer, std::chrono::milliseconds after)
    {
        Question &question = *Listed::last(asked);
        question = {question.askedAt, State::answered, answer, question.askedAt + after, {}};
    }
    void pass(std::chrono::milliseconds time) { now += time; }
    // A microphone came or went: the device watch is told at once, and its listing of the sources
    // now says `listed` once it is in, `listedAfter` from now.
    void sourcesChange(Mic listed = Mic::authorized, std::chrono::milliseconds listedAfter = 0ms)
    {
        ++sources;
        listing = Listing{sources, listed, now + listedAfter};
    }

    LinuxPermissionBackend backend()
    {
        WatchedSources watched;
        watched.generation = [this] { return sources; };
        watched.listed = [this](std::uint64_t since, TimePoint until) -> std::optional<Mic> {
            const bool current = listing && listing->sources >= since;
            if (until > now && !(current && listing->in <= now))
                ++waits;
            if (current && listing->in <= until)
                return listing->says;
            return std::nullopt;
        };
        return LinuxPermissionBackend(timeout, asker(), std::move(watched), [this] { return now; });
    }
    // A first check finds the server not answering; a check a second later takes its late answer
    // and asks the next question ahead.
    void answerTheFirstCheckLate(LinuxPermissionBackend &backend)
    {
        ASSERT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::notAnswering);
        answerLast(Mic::authorized, 700ms);
        pass(1s);
        ASSERT_EQ(backend.microphoneAuthorization(Check::poll), Mic::authorized);
        ASSERT_EQ(asked.size(), 2u);
    }

    LinuxPermissionBackend::AskMicrophone asker()
    {
        return [this] {
            struct Asked final : MicrophoneQuestion
            {
                ScriptedServer *server;
                std::shared_ptr<Question> question;
                State wait(TimePoint until) override
                {
                    const auto answerBy = [this](TimePoint time) {
                        const std::optional<Answering> &answering = question->answering;
                        if (question->state == State::asking && answering && question->askedAt + answering->after <= time)
                            *question = {question->askedAt, State::answered, answering->answer,
                                         question->askedAt + answering->after, answering};
                    };
                    answerBy(server->now);
                    if (question->state == State::asking && until > server->now) {
                        ++server->waits;
                        answerBy(until);
                    }
                    return question->state;
                }
                Answer answer() const override { return question->answer; }
                TimePoint answeredAt() const override { return question->answeredAt; }
            };
            auto made = std::make_unique<Asked>();
            made->server = this;
            made->question = std::make_shared<Question>();
            made->question->askedAt = now;
            made->question->answering = answering;
            asked.push_back(made->question);
            return std::unique_ptr<MicrophoneQuestion>(std::move(made));
        };
    }
};
} // namespace

// A server that answers, but later than the check waits (a loaded machine, a slow start): its
// answers count, and after the first check none waits on it.
TEST(LinuxPermissionBackendMicrophoneTest, ASlowServersAnswersCountAndCostOneWaitInAll)
{
    ScriptedServer server;
    LinuxPermissionBackend backend = server.backend();
    EXPECT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::notAnswering);
    EXPECT_EQ(server.waits, 1);

    for (int check = 2; check <= 6; ++check) {
        SCOPED_TRACE(check);
        server.answerLast(Mic::authorized, 700ms); // between two checks, a second apart
        server.pass(1s);
        EXPECT_EQ(backend.microphoneAuthorization(Check::poll), Mic::authorized) << "a late answer is an answer";
        EXPECT_EQ(server.waits, 1) << "the check waited on the slow server again";
        ASSERT_EQ(server.asked.size(), size_t(check)) << "the next question is asked ahead";
    }
}

// A late answer is taken once; a server that answered in time again is asked and waited on again,
// so that a check says what the server says now.
TEST(LinuxPermissionBackendMicrophoneTest, AServerThatAnswersInTimeAgainIsAskedAtEachCheckAgain)
{
    ScriptedServer server;
    LinuxPermissionBackend backend = server.backend();
    EXPECT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::notAnswering);
    server.answerLast(Mic::authorized, 700ms);
    server.pass(1s);
    EXPECT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::authorized);
    server.answerLast(Mic::authorized, 20ms); // the question asked ahead, answered at once
    server.pass(1s);
    EXPECT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::authorized);
    EXPECT_EQ(server.asked.size(), 2u) << "nothing asked ahead of a server that answers in time";

    server.answering = Answering{Mic::unavailable, atOnce}; // the microphone is unplugged meanwhile
    EXPECT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::unavailable);
    EXPECT_EQ(server.asked.size(), 3u);
    EXPECT_EQ(server.waits, 2);
}

// A late answer is about the sources there were when it was asked. A check takes it however much
// later it comes, while the sources are still those; once a microphone came or went (while it was
// asked, or since), it would say a microphone is missing that was plugged in (or there that was
// unplugged): it is dropped, and the device watch's listing of the sources since decides. So is
// the answer to the question asked ahead behind a late one.
TEST(LinuxPermissionBackendMicrophoneTest, ALateAnswerIsTakenWhileTheSourcesAreThoseItWasAskedAbout)
{
    enum class Sources { same, changedWhileAsked, changedSince };
    struct Case
    {
        const char *name;
        bool askedAhead; // the late answer is that of a question asked ahead of a slow server
        std::chrono::milliseconds age; // of the late answer at the next check
        Sources sources;
        bool taken;
    };
    const Case cases[] = {
        {"just given", false, 300ms, Sources::same, true},
        {"given a minute ago", false, 60s, Sources::same, true},
        {"a microphone came while it was asked", false, 300ms, Sources::changedWhileAsked, false},
        {"a microphone came since it was given", false, 300ms, Sources::changedSince, false},
        {"asked ahead, answered a second ago", true, 1s, Sources::same, true},
        {"asked ahead, answered a minute ago", true, 60s, Sources::same, true},
        {"asked ahead, a microphone came while it was asked", true, 1s, Sources::changedWhileAsked, false},
        {"asked ahead, a microphone came since it was given", true, 60s, Sources::changedSince, false},
    };
    for (const Case &c : cases) {
        for (const Check check : {Check::onDemand, Check::poll}) {
            SCOPED_TRACE(traced(c.name, check));
            ScriptedServer server;
            LinuxPermissionBackend backend = server.backend();
            if (c.askedAhead)
                ASSERT_NO_FATAL_FAILURE(server.answerTheFirstCheckLate(backend));
            else
                ASSERT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::notAnswering);
            if (c.sources == Sources::changedWhileAsked)
                server.sourcesChange(Mic::authorized);
            // The one open question: the first, late, or the one asked ahead, at once.
            const auto after = c.askedAhead ? 10ms : 700ms;
            server.answerLast(Mic::unavailable, after);
            server.pass(after + c.age);
            if (c.sources == Sources::changedSince)
                server.sourcesChange(Mic::authorized);
            const int waitsBefore = server.waits;
            const size_t askedBefore = server.asked.size();
            EXPECT_EQ(backend.microphoneAuthorization(check), c.taken ? Mic::unavailable : Mic::authorized);
            EXPECT_EQ(server.waits, waitsBefore) << "the device watch had listed the sources already";
            if (!c.taken) {
                EXPECT_EQ(server.asked.size(), askedBefore + 1) << "the next question is asked ahead";
            }
        }
    }
}

// On a server that answers every question 700 ms late, a microphone comes or goes between two
// checks. The device watch hears of it from the server's event and lists the sources anew: the
// check goes by that listing, waiting for it no longer than its limit, never by the answer before
// the change; the check after it takes the answer to the question it asked ahead, without a wait.
TEST(LinuxPermissionBackendMicrophoneTest, ADeviceChangeOnASlowServerGoesByTheDeviceWatchesListing)
{
    struct Case
    {
        const char *name;
        Mic now;                             // with the change, what the server says
        std::chrono::milliseconds sinceEvent; // at the check
        std::chrono::milliseconds listedIn;   // the device watch's listing, after the event
        Mic said;
        bool waited;
    };
    const Case cases[] = {
        {"a second microphone plugged in, listed long before", Mic::authorized, 5s, 700ms, Mic::authorized, false},
        {"the only microphone unplugged, a check 0.3 s after", Mic::unavailable, 300ms, 700ms, Mic::unavailable, true},
        {"unplugged, listed later than a check waits", Mic::unavailable, 300ms, 2s, Mic::notAnswering, true},
    };
    for (const Case &c : cases) {
        for (const Check check : {Check::onDemand, Check::poll}) {
            SCOPED_TRACE(traced(c.name, check));
            ScriptedServer server;
            server.answering = Answering{Mic::authorized, 700ms};
            LinuxPermissionBackend backend = server.backend();
            ASSERT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::notAnswering);
            server.pass(1s);
            ASSERT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::authorized);

            server.pass(1s);
            server.sourcesChange(c.now, c.listedIn);
            server.answering = Answering{c.now, 700ms};
            server.pass(c.sinceEvent);
            const int waitsBefore = server.waits;
            EXPECT_EQ(backend.microphoneAuthorization(check), c.said);
            EXPECT_EQ(server.waits, waitsBefore + (c.waited ? 1 : 0));

            server.pass(1s);
            EXPECT_EQ(backend.microphoneAuthorization(check), c.now) << "the next check";
            EXPECT_EQ(server.waits, waitsBefore + (c.waited ? 1 : 0));
        }
    }
}

// A server that answers every question, only late (a loaded machine): the first check waits and
// says it is not answering; every later one takes the answer before it at once and asks the next
// ahead, however far apart the checks come.
TEST(LinuxPermissionBackendMicrophoneTest, ASlowServerCostsOnlyTheFirstCheckHoweverFarApartTheChecksCome)
{
    for (const std::chrono::milliseconds apart : {1s, 4s, 10s, 60s}) {
        SCOPED_TRACE(std::to_string(apart.count()) + " ms apart");
        ScriptedServer server;
        server.answering = Answering{Mic::authorized, 700ms};
        LinuxPermissionBackend backend = server.backend();
        EXPECT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::notAnswering);
        for (int check = 2; check <= 5; ++check) {
            SCOPED_TRACE(check);
            server.pass(apart);
            EXPECT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::authorized);
        }
        EXPECT_EQ(server.waits, 1) << "a check after the first waited on the slow server";
    }
}

// Checks closer together than a slow server answers find the question asked ahead still open: the
// answer before it stands, for the same sources, until the server has taken longer over the
// question than a slow one does. Nothing waits meanwhile, and nothing is asked anew but after a
// device change, which the device watch's listing decides.
TEST(LinuxPermissionBackendMicrophoneTest, WhileTheQuestionAskedAheadIsOpenTheAnswerBeforeItStandsForASlowServersTime)
{
    struct Case
    {
        const char *name;
        std::chrono::milliseconds open; // the question asked ahead, at the next check
        bool sourcesChange;
        Mic said;
    };
    const Case cases[] = {
        {"open for a second", 1s, false, Mic::authorized},
        {"open as long as a slow server takes", SoundServerTimeLimit::slowAnswer, false, Mic::authorized},
        {"open for longer: the server is stuck", SoundServerTimeLimit::slowAnswer + 1ms, false, Mic::notAnswering},
        {"a microphone went meanwhile", 1s, true, Mic::unavailable},
    };
    for (const Case &c : cases) {
        for (const Check check : {Check::onDemand, Check::poll}) {
            SCOPED_TRACE(traced(c.name, check));
            ScriptedServer server;
            LinuxPermissionBackend backend = server.backend();
            ASSERT_NO_FATAL_FAILURE(server.answerTheFirstCheckLate(backend));
            server.pass(c.open);
            if (c.sourcesChange)
                server.sourcesChange(Mic::unavailable); // listed by the device watch at once
            EXPECT_EQ(backend.microphoneAuthorization(check), c.said);
            EXPECT_EQ(server.waits, 1);
            EXPECT_EQ(server.asked.size(), c.sourcesChange ? 3u : 2u);
        }
    }
}

// A server that says nothing costs one wait, however often the check runs; once its question is
// given up, the next check on demand asks anew and waits, so that a server that answers again by
// then says so at the first check.
TEST(LinuxPermissionBackendMicrophoneTest, AfterTheQuestionIsGivenUpTheNextCheckOnDemandAsksAnewAndWaits)
{
    ScriptedServer server;
    LinuxPermissionBackend backend = server.backend();
    for (int check = 0; check < 5; ++check)
        EXPECT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::notAnswering);
    EXPECT_EQ(server.waits, 1);
    EXPECT_EQ(server.asked.size(), 1u);

    server.last()->state = State::gaveUp; // the stall outlasted the question
    server.answering = Answering{Mic::authorized, atOnce};
    EXPECT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::authorized)
        << "the server answers again: the first check says so";
    EXPECT_EQ(server.asked.size(), 2u);

    server.answering.reset(); // stuck again, past a second give-up: one more wait, no more
    EXPECT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::notAnswering);
    server.last()->state = State::gaveUp;
    EXPECT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::notAnswering);
    EXPECT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::notAnswering);
    EXPECT_EQ(server.waits, 4);
}

// The setup window polls once a second while the server hangs, past one give-up after another:
// no poll waits on the server after the first, each give-up's poll asks anew without waiting and
// still says the server does not answer, and the poll after the server answers again takes that
// answer. A healthy server's polls then say what it says, at every poll.
TEST(LinuxPermissionBackendMicrophoneTest, PollsNeverWaitOnAServerKnownToBeStuck)
{
    ScriptedServer server;
    LinuxPermissionBackend backend = server.backend();
    EXPECT_EQ(backend.microphoneAuthorization(Check::poll), Mic::notAnswering);
    for (int giveUp = 1; giveUp <= 3; ++giveUp) {
        SCOPED_TRACE(giveUp);
        for (int poll = 0; poll < 3; ++poll) {
            server.pass(1s);
            EXPECT_EQ(backend.microphoneAuthorization(Check::poll), Mic::notAnswering);
        }
        server.last()->state = State::gaveUp;
        server.pass(1s);
        EXPECT_EQ(backend.microphoneAuthorization(Check::poll), Mic::notAnswering);
        EXPECT_EQ(server.asked.size(), size_t(giveUp + 1)) << "a poll after a give-up asks anew";
    }
    EXPECT_EQ(server.waits, 1) << "a poll waited on a server known to be stuck";

    server.answerLast(Mic::authorized, 300ms); // the server goes on
    server.pass(1s);
    EXPECT_EQ(backend.microphoneAuthorization(Check::poll), Mic::authorized);
    server.answering = Answering{Mic::authorized, atOnce};
    for (int poll = 0; poll < 3; ++poll) {
        server.pass(1s);
        EXPECT_EQ(backend.microphoneAuthorization(Check::poll), Mic::authorized) << "a healthy server's poll flickered";
    }
}

// A recording's monitor checks once a second for as long as the recording runs: it reads the
// device watch's latest listing and asks the server nothing. Before the watch has listed anything
// it checks as a poll does.
TEST(LinuxPermissionBackendMicrophoneTest, ChecksDuringARecordingReadTheDeviceWatchAndAskNothing)
{
    ScriptedServer server;
    server.answering = Answering{Mic::authorized, atOnce};
    LinuxPermissionBackend backend = server.backend();
    EXPECT_EQ(backend.microphoneAuthorization(Check::duringRecording), Mic::authorized);
    EXPECT_EQ(server.asked.size(), 1u) << "nothing listed yet: asked as a poll";

    server.sourcesChange(Mic::denied);
    const int waitsBefore = server.waits;
    for (int second = 0; second < 20; ++second) {
        server.pass(1s);
        EXPECT_EQ(backend.microphoneAuthorization(Check::duringRecording), Mic::denied);
    }
    EXPECT_EQ(server.asked.size(), 1u) << "a check during the recording asked the server";
    EXPECT_EQ(server.waits, waitsBefore);
}

TEST(LinuxPermissionBackendMicrophoneTest, NoQuestionThatCanBeAskedIsNoServer)
{
    for (const Check check : {Check::onDemand, Check::poll}) {
        LinuxPermissionBackend backend(timeout, [] { return std::unique_ptr<MicrophoneQuestion>(); }, WatchedSources{});
        EXPECT_EQ(backend.microphoneAuthorization(check), Mic::unavailable);
    }
}
