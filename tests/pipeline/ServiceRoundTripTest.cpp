/*
 * Runs a transcription request and a prompt request against a fake model service and checks that
 * the chat request interleaves frame images and transcript lines in time order. Replies are queued
 * per endpoint path before the services run. The transcript's segments then go with two frame
 * files into buildTimeline, and the resulting timeline goes to the prompt service. At the end the
 * request body is parsed back, so each text block and each decoded image payload can be compared
 * in order.
 */
#include "pipeline/OpenAIPromptGenerationService.h"
#include "pipeline/OpenAITranscriptionService.h"
#include "pipeline/SystemPrompt.h"
#include "pipeline/Timeline.h"

#include "support/FakeModelService.h"
#include "support/ServiceFixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Reply = FakeModelService::Reply;

// The tail of a run as the processing code drives it: transcript, timeline, prompt, one service.
TEST(ServiceRoundTripTest, TranscriptAndFramesReachTheModelInTimeOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The QFile closes when the lambda returns, so the bytes are on disk before the services read
    // the files.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString audio = write(QStringLiteral("audio.m4a"), "m4a bytes");
    const QString frame0 = write(QStringLiteral("frame_0000.jpg"), "jpeg 0");
    const QString frame1 = write(QStringLiteral("frame_0001.jpg"), "jpeg 1");

    FakeModelService fake;
    fake.enqueue(QStringLiteral("audio/transcriptions"),
                 Reply::json(200, ServiceFixtures::transcriptionAnswer(
                                      QStringLiteral(" Make this blue. Then save."),
                                      {{0.4, 2.0, QStringLiteral(" Make this blue. ")}, {2.0, 3.1, QStringLiteral("Then save.")}})));
    // The token counts 900 and 12 in this reply come back as the usage checked below.
    fake.enqueue(QStringLiteral("chat/completions"), Reply::json(200, ServiceFixtures::chatAnswer(QStringLiteral("Make the button blue, then save."), 900, 12)));

    const auto key = ServiceFixtures::fixedKey(QStringLiteral("sk-test"));
    const OpenAIClient client(key.source, ServiceFixtures::fastSettings(fake));
    OpenAITranscriptionService transcription(client);
    OpenAIPromptGenerationService generation(client);

    const auto transcript = ServiceFixtures::complete(transcription.transcribe(audio, {}));
    ASSERT_TRUE(transcript.ok());
    // Frames fall at 0.0 s and 2.0 s; the segments start at 0.4 s and 2.0 s, so each segment
    // follows the frame before it.
    const QList<TimelineItem> timeline = buildTimeline({{0.0, frame0}, {2.0, frame1}}, transcript->segments);
    const auto prompt = ServiceFixtures::complete(generation.generatePrompt(timeline, SystemPrompt::text(), {}));
    ASSERT_TRUE(prompt.ok());
    EXPECT_EQ(prompt->prompt, QStringLiteral("Make the button blue, then save."));
    EXPECT_EQ(prompt->usage, (TokenUsage{900, 12, QStringLiteral("gpt-4o-2024-08-06")}));

    const auto chat = fake.requests(QStringLiteral("chat/completions"));
    ASSERT_EQ(chat.size(), 1);
    // The second message is the one holding the content blocks built from the timeline.
    const QJsonArray blocks =
        QJsonDocument::fromJson(chat.first().body).object()[QStringLiteral("messages")][1][QStringLiteral("content")].toArray();
    QStringList seen;
    for (const QJsonValue &block : blocks) {
        if (block[QStringLiteral("type")] == QStringLiteral("text"))
            seen.append(block[QStringLiteral("text")].toString());
        else
            seen.append(QString::fromLatin1(QByteArray::fromBase64(
                block[QStringLiteral("image_url")][QStringLiteral("url")].toString().section(QLatin1Char(','), 1).toLatin1())));
    }
    // Segment 0.4–2.0 shows as [0:00–0:02] and 2.0–3.1 as [0:02–0:03], in whole seconds, with the
    // surrounding spaces trimmed. Each frame is preceded by its own time text block.
    EXPECT_EQ(seen, (QStringList{
                        QStringLiteral("\n[0:00] "), QStringLiteral("jpeg 0"),
                        QStringLiteral("\n[0:00\u20130:02] \"Make this blue.\""),
                        QStringLiteral("\n[0:02] "), QStringLiteral("jpeg 1"),
                        QStringLiteral("\n[0:02\u20130:03] \"Then save.\""),
                    }));
}
