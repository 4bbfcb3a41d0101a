/*
 * Turns text into a WAV file with espeak-ng, then starts paplay on it without waiting for playback
 * to end.
 */
#include "support/Speech.h"

#include <QDir>

std::unique_ptr<QProcess> Speech::play(const QString &folder, const QString &text)
{
    const QString wav = QDir(folder).filePath(QStringLiteral("speech.wav"));
    // Any nonzero result, including espeak-ng failing to start, gives null.
    if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wav, text}) != 0)
        return nullptr;
    auto player = std::make_unique<QProcess>();
    player->start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("lumko_sink"), wav});
    return player;
}
