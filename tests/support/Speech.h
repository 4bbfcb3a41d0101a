#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace Speech {
// Speaks text into the test desktop's microphone: espeak-ng writes "<folder>/speech.wav" and
// paplay plays it into the sink whose monitor is the default source. Returns the running player,
// or null when the speech could not be made.
std::unique_ptr<QProcess> play(const QString &folder, const QString &text);
} // namespace Speech
