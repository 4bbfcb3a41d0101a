// The microphone check's rules over questions the test answers, on a clock the test moves: when a
// check waits, when it takes an answer that came late and when that answer is too old to take, and
// when it asks anew. The real sound server's part is in desktop/LinuxPermissionBackendTest.cpp.
#include "platform/linux/LinuxPermissionBackend.h"

#include <gtest/gtest.h>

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

// A sound server whose every answer the test gives, and the time it is: a question stays
// unanswered until the test answers it, unless the server is set to answer at once. Time passes
// only when the test moves it.
struct ScriptedServer
{
    struct Question
    {
        TimePoint askedAt;
        State state = State::asking;
        Mic answer = Mic::unavailable;
        TimePoint answeredAt;
    };

    TimePoint now = TimePoint() + 1h;
    std::vector<std::shared_ptr<Question>> asked;
    std::optional<Mic> answersAtOnce; // within the check's wait
    int waits = 0;                    // checks that waited on an unanswered question

    std::shared_ptr<Question> last() const { return asked.empty() ? nullptr : asked.back(); }
    // The last question's answer, `after` its asking.
    void answerLast(Mic answer, std::chrono::milliseconds after)
    {
        Question &question = *asked.back();
        question = {question.askedAt, State::answered, answer, question.askedAt + after};
    }
    void pass(std::chrono::milliseconds time) { now += time; }

    LinuxPermissionBackend backend()
    {
        return LinuxPermissionBackend(timeout, asker(), [this] { return now; });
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
                    if (question->state == State::asking && until > server->now) {
                        ++server->waits;
                        if (server->answersAtOnce)
                            *question = {question->askedAt, State::answered, *server->answersAtOnce, server->now + 10ms};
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

    server.answersAtOnce = Mic::unavailable; // the microphone is unplugged meanwhile
    EXPECT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::unavailable);
    EXPECT_EQ(server.asked.size(), 3u);
    EXPECT_EQ(server.waits, 2);
}

// A late answer stands for the moment it was given. Taken by a check that comes much later, it
// would say a microphone is missing that was plugged in since (or there that was unplugged): once
// it is older than the named limit it is dropped, and the check asks anew and waits. So is the
// answer to the question asked ahead behind a late one.
TEST(LinuxPermissionBackendMicrophoneTest, ALateAnswerIsTakenOnlyWhileItIsFresh)
{
    struct Case
    {
        const char *name;
        bool askedAhead;            // the late answer is that of a question asked ahead of a slow server
        std::chrono::milliseconds age; // of the late answer at the next check
        bool taken;
    };
    const Case cases[] = {
        {"just given", false, 300ms, true},
        {"given just within the limit", false, SoundServerTimeLimit::freshAnswer, true},
        {"given just past the limit", false, SoundServerTimeLimit::freshAnswer + 1ms, false},
        {"given a minute ago", false, 60s, false},
        {"asked ahead, answered a second ago", true, 1s, true},
        {"asked ahead, answered a minute ago", true, 60s, false},
    };
    for (const Case &c : cases) {
        for (const Check check : {Check::onDemand, Check::poll}) {
            SCOPED_TRACE(std::string(c.name) + (check == Check::poll ? ", poll" : ", on demand"));
            ScriptedServer server;
            LinuxPermissionBackend backend = server.backend();
            ASSERT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::notAnswering);
            if (c.askedAhead) {
                server.answerLast(Mic::authorized, 700ms);
                server.pass(1s);
                ASSERT_EQ(backend.microphoneAuthorization(Check::poll), Mic::authorized);
                ASSERT_EQ(server.asked.size(), 2u);
                server.answerLast(Mic::unavailable, 10ms); // the question asked ahead, answered at once
                server.pass(10ms);
            } else {
                server.answerLast(Mic::unavailable, 700ms);
                server.pass(700ms);
            }
            server.pass(c.age);
            server.answersAtOnce = Mic::authorized; // a microphone was plugged in meanwhile
            const int waitsBefore = server.waits;
            EXPECT_EQ(backend.microphoneAuthorization(check), c.taken ? Mic::unavailable : Mic::authorized);
            EXPECT_EQ(server.waits, waitsBefore + (c.taken ? 0 : 1));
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
    server.answersAtOnce = Mic::authorized;
    EXPECT_EQ(backend.microphoneAuthorization(Check::onDemand), Mic::authorized)
        << "the server answers again: the first check says so";
    EXPECT_EQ(server.asked.size(), 2u);

    server.answersAtOnce.reset(); // stuck again, past a second give-up: one more wait, no more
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
    server.answersAtOnce = Mic::authorized;
    for (int poll = 0; poll < 3; ++poll) {
        server.pass(1s);
        EXPECT_EQ(backend.microphoneAuthorization(Check::poll), Mic::authorized) << "a healthy server's poll flickered";
    }
}

TEST(LinuxPermissionBackendMicrophoneTest, NoQuestionThatCanBeAskedIsNoServer)
{
    for (const Check check : {Check::onDemand, Check::poll}) {
        LinuxPermissionBackend backend(timeout, [] { return std::unique_ptr<MicrophoneQuestion>(); });
        EXPECT_EQ(backend.microphoneAuthorization(check), Mic::unavailable);
    }
}
