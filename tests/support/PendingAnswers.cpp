/*
 * Keeps a process-wide list of open waits, at most one per key, in the order they were added.
 * answerAll() answers them first in, first out, until none remain.
 */
#include "support/PendingAnswers.h"

#include <algorithm>

std::vector<std::pair<const void *, std::function<void()>>> &PendingAnswers::waits()
{
    static std::vector<std::pair<const void *, std::function<void()>>> open;
    return open;
}

void PendingAnswers::add(const void *key, std::function<void()> answer)
{
    // Adding a key again drops its earlier answer, which then never runs, and puts the new one at
    // the end.
    forget(key);
    waits().emplace_back(key, std::move(answer));
}

void PendingAnswers::forget(const void *key)
{
    std::erase_if(waits(), [key](const auto &wait) { return wait.first == key; });
}

int PendingAnswers::answerAll()
{
    int answered = 0;
    while (!waits().empty()) {
        // Taken out first: the answer resumes code that may open or close other waits.
        std::function<void()> answer = std::move(waits().front().second);
        waits().erase(waits().begin());
        answer();
        ++answered;
    }
    return answered;
}
