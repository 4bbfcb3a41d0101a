#pragma once

#include <functional>
#include <utility>
#include <vector>

// The fakes' answers a coroutine is still waiting for. A suspended coroutine that is never resumed
// is never freed, nor are the coroutines awaiting it, so whatever a test leaves unanswered is
// answered once it has ended (see TestMain.cpp): each wait gets the neutral answer its fake chose,
// and the code under test runs to its end as it would after a late answer.
class PendingAnswers
{
public:
    // `answer` resolves the wait known by `key`; it is called at most once.
    static void add(const void *key, std::function<void()> answer);
    static void forget(const void *key);
    // Answers every open wait, and those the answers open in turn. Returns how many were answered.
    static int answerAll();

private:
    static std::vector<std::pair<const void *, std::function<void()>>> &waits();
};
