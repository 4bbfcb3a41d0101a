#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <optional>

// Runs the event loop until the task finishes and gives its value. Unlike QCoro::waitFor it works
// for values without a default constructor (Result<T, E>).
template <typename T>
T waitForTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    QEventLoop loop;
    QCoro::connect(std::move(task), &loop, [&](auto &&value) {
        result.emplace(std::forward<decltype(value)>(value));
        loop.quit();
    });
    if (!result)
        loop.exec();
    return std::move(*result);
}
