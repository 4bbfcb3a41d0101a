/*
 * A gtest fixture for processor tests. SetUp() points the temporary-files directory into a private
 * folder and captures every log line into a list. TearDown() undoes both. movie() writes a test
 * movie under that folder. run() drives RecordingProcessor::process to its end, collecting stage
 * labels as it goes. leftovers() and processingLines() then report what a run left behind and what
 * it logged.
 */
#pragma once

#include "common/LogStore.h"
#include "pipeline/RecordingProcessor.h"
#include "pipeline/TemporaryFiles.h"
#include "support/TestMovieWriter.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

// A private temporary directory for the processor's working directories, a folder for test
// movies, and the stage labels and log lines of a run.
struct ProcessorTestBed : ::testing::Test
{
    struct Line
    {
        LogLevel level;
        QString category;
        QString text;
    };

    QTemporaryDir root;
    QStringList labels;
    // The log sink may be called from other threads, so lines is read and written only under this
    // mutex.
    std::mutex linesMutex;
    QList<Line> lines;

    void SetUp() override
    {
        // A fatal failure here keeps gtest from running the test body.
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("movies"));
        TemporaryFiles::setDirectoryForTesting(root.filePath(QStringLiteral("tmp")));
        LogStore::instance().setSinkForTesting([this](LogLevel level, const QString &category, const QString &text) {
            std::lock_guard lock(linesMutex);
            lines.append({level, category, text});
        });
    }
    void TearDown() override
    {
        // Removed here so the sink, which captures this, is not called after the fixture is gone.
        LogStore::instance().setSinkForTesting(nullptr);
        TemporaryFiles::setDirectoryForTesting({});
    }

    QString movie(const QString &name, const TestMovieRecipe &recipe)
    {
        const QString path = root.filePath(QStringLiteral("movies/") + name);
        const QString error = TestMovieWriter::write(path, recipe);
        // A failed write is recorded, but the path is still returned and the test goes on.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return path;
    }

    Result<ProcessedRecording, RunError> run(RecordingProcessor &processor, const QString &moviePath,
                                             CancellationToken token = {})
    {
        // Labels are appended in the order the processor reports them.
        return run(processor, moviePath, [this](const QString &label) { labels << label; }, token);
    }

    // Runs the coroutine to its end (QCoro::waitFor needs a default-constructible value).
    static Result<ProcessedRecording, RunError> run(RecordingProcessor &processor, const QString &moviePath,
                                                    RecordingProcessor::StageLabelSink sink, CancellationToken token)
    {
        std::optional<Result<ProcessedRecording, RunError>> result;
        QCoro::waitFor(collect(&processor, moviePath, std::move(sink), token, &result));
        // Always set by now: collect() emplaces the result before its task finishes, and waitFor
        // returns only then.
        return std::move(*result);
    }

private:
    static QCoro::Task<> collect(RecordingProcessor *processor, QString moviePath,
                                 RecordingProcessor::StageLabelSink sink, CancellationToken token,
                                 std::optional<Result<ProcessedRecording, RunError>> *result)
    {
        auto processed = co_await processor->process(moviePath, std::move(sink), token);
        result->emplace(std::move(processed));
    }

public:

    // Entries of the temporary directory: working directories left behind.
    QStringList leftovers() const
    {
        // Dot entries are excluded and hidden ones kept, so an empty list means the run left
        // nothing.
        return QDir(TemporaryFiles::directory().value()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QStringList processingLines(LogLevel level)
    {
        std::lock_guard lock(linesMutex);
        QStringList texts;
        for (const Line &line : lines) {
            // Only lines of the "processing" category at exactly this level are returned.
            if (line.category == QStringLiteral("processing") && line.level == level)
                texts << line.text;
        }
        return texts;
    }
};
