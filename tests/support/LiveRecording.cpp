/*
 * Runs one live recording through AppState from start to a finished run. Each wait that times out,
 * and a state other than recording after start, becomes a failed gtest assertion that carries the
 * state name.
 */
#include "support/LiveRecording.h"

#include <QTest>

::testing::AssertionResult LiveRecording::recordUntilTheRunEnds(AppState &app, double seconds)
{
    app.startRecording(std::nullopt, {});
    if (!QTest::qWaitFor([&] { return app.state() != RecordingState::idle(); }, 10000))
        return ::testing::AssertionFailure() << "the recording did not start";
    if (app.state() != RecordingState::recording())
        return ::testing::AssertionFailure() << "not recording but " << app.state().name().toStdString();
    // The wait allows ten seconds for startup plus the asked duration; for the default 2.5 s that
    // is 10000 + 2500 = 12500 ms.
    if (!QTest::qWaitFor([&] { return app.elapsedSeconds() >= seconds; }, 10000 + int(seconds * 1000)))
        return ::testing::AssertionFailure() << "the recording did not run " << seconds << " s";
    app.stop();
    // A failed run counts as ended too, so only a run stuck in another state times out here.
    if (!QTest::qWaitFor([&] { return app.state() == RecordingState::done() || app.state().isFailed(); }, 60000))
        return ::testing::AssertionFailure() << "the run did not end: " << app.state().name().toStdString();
    return ::testing::AssertionSuccess();
}
