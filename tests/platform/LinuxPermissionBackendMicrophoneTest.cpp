// The microphone check's rules over questions the test answers: when a check waits, when it takes
// an answer that came late, and when it asks anew. The real sound server's part is in
// desktop/LinuxPermissionBackendTest.cpp.
#include "platform/linux/LinuxPermissionBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using Mic = PermissionBackend::MicrophoneAuthorization;
using State = MicrophoneQuestion::State;

namespace {
constexpr auto timeout = 500ms;

// A sound server whose every answer the test gives: a question stays unanswered until the test
// answers it, unless the server is set to answer at once.
struct ScriptedServer
{
    struct Question
    {
        State state = State::asking;
        Mic answer = Mic::unavailable;
        std::chrono::steady_clock::duration answerTime{};
    };

    std::vector<std::shared_ptr<Question>> asked;
    std::optional<Mic> answersAtOnce; // within the check's wait
    int waits = 0;                    // checks that waited on an unanswered question

    std::shared_ptr<Question> last() const { return asked.empty() ? nullptr : asked.back(); }
    void answerLast(Mic answer, std::chrono::milliseconds after)
    {
        *asked.back() = {State::answered, answer, after};
    }

    LinuxPermissionBackend::AskMicrophone asker()
    {
        return [this] {
            struct Asked final : MicrophoneQuestion
            {
                ScriptedServer *server;
                std::shared_ptr<Question> question;
                State wait(std::chrono::steady_clock::time_point until) override
                {
                    if (question->state == State::asking && until > std::chrono::steady_clock::now()) {
                        ++server->waits;
                        if (server->answersAtOnce)
                            *question = {State::answered, *server->answersAtOnce, 10ms};
                    }
                    return question->state;
                }
                Answer answer() const override { return question->answer; }
                std::chrono::steady_clock::duration answerTime() const override { return question->answerTime; }
            };
            auto made = std::make_unique<Asked>();
            made->server = this;
            made->question = std::make_shared<Question>();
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
    LinuxPermissionBackend backend(timeout, server.asker());
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::notAnswering);
    EXPECT_EQ(server.waits, 1);

    for (int check = 2; check <= 6; ++check) {
        SCOPED_TRACE(check);
        server.answerLast(Mic::authorized, 700ms); // between two checks, a second apart
        EXPECT_EQ(backend.microphoneAuthorization(), Mic::authorized) << "a late answer is an answer";
        EXPECT_EQ(server.waits, 1) << "the check waited on the slow server again";
        ASSERT_EQ(server.asked.size(), size_t(check)) << "the next question is asked ahead";
    }
}

// A late answer is taken once; a server that answered in time again is asked and waited on again,
// so that a check says what the server says now.
TEST(LinuxPermissionBackendMicrophoneTest, AServerThatAnswersInTimeAgainIsAskedAtEachCheckAgain)
{
    ScriptedServer server;
    LinuxPermissionBackend backend(timeout, server.asker());
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::notAnswering);
    server.answerLast(Mic::authorized, 700ms);
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::authorized);
    server.answerLast(Mic::authorized, 20ms); // the question asked ahead, answered at once
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::authorized);
    EXPECT_EQ(server.asked.size(), 2u) << "nothing asked ahead of a server that answers in time";

    server.answersAtOnce = Mic::unavailable; // the microphone is unplugged meanwhile
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::unavailable);
    EXPECT_EQ(server.asked.size(), 3u);
    EXPECT_EQ(server.waits, 2);
}

// A server that says nothing costs one wait, however often the check runs; once its question is
// given up, the next check asks anew and waits, so that a server that answers again by then says so
// at the first check.
TEST(LinuxPermissionBackendMicrophoneTest, AfterTheQuestionIsGivenUpTheNextCheckAsksAnewAndWaits)
{
    ScriptedServer server;
    LinuxPermissionBackend backend(timeout, server.asker());
    for (int check = 0; check < 5; ++check)
        EXPECT_EQ(backend.microphoneAuthorization(), Mic::notAnswering);
    EXPECT_EQ(server.waits, 1);
    EXPECT_EQ(server.asked.size(), 1u);

    server.last()->state = State::gaveUp; // the stall outlasted the question
    server.answersAtOnce = Mic::authorized;
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::authorized) << "the server answers again: the first check says so";
    EXPECT_EQ(server.asked.size(), 2u);

    server.answersAtOnce.reset(); // stuck again, past a second give-up: one more wait, no more
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::notAnswering);
    server.last()->state = State::gaveUp;
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::notAnswering);
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::notAnswering);
    EXPECT_EQ(server.waits, 4);
}

TEST(LinuxPermissionBackendMicrophoneTest, NoQuestionThatCanBeAskedIsNoServer)
{
    LinuxPermissionBackend backend(timeout, [] { return std::unique_ptr<MicrophoneQuestion>(); });
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::unavailable);
}
