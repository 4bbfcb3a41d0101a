/*
 * Builds a recording's manifest and writes it as JSON in a fixed layout: two-space indentation, "
 * : " between key and value, "\/" for slashes, and numbers in a shortest exact form. make keeps
 * only file names from the processor's paths. encode refuses non-finite numbers, which JSON cannot
 * hold, and number formats each double.
 */
#include "pipeline/RecordingManifest.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {
QByteArray string(const QString &text)
{
    // A one-element array's compact form holds a correctly escaped string literal. Slashes are
    // escaped as "\/" as well, the encoder's default this file format keeps.
    QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Drops the enclosing [ ], keeping the quotes.
    quoted = quoted.mid(1, quoted.size() - 2);
    // Example: a/b.m4a becomes "a\/b.m4a".
    return quoted.replace("/", "\\/");
}

void member(QByteArray &out, int indent, const char *key, const QByteArray &value, bool last)
{
    // Example: indent 6, key index, value 3, not last gives six spaces, then "index" : 3, and a
    // newline.
    out += QByteArray(indent, ' ') + '"' + key + "\" : " + value + (last ? "\n" : ",\n");
}
} // namespace

RecordingManifest RecordingManifest::make(const QString &audioPath, const QList<ExtractedFrame> &frames,
                                          MediaTime duration)
{
    RecordingManifest manifest;
    // Only file names are stored, so the manifest stays valid wherever the working directory lies.
    manifest.audioFilename = QFileInfo(audioPath).fileName();
    manifest.durationSeconds = duration.seconds();
    for (const ExtractedFrame &frame : frames)
        manifest.frames.append({QFileInfo(frame.url).fileName(), frame.index, frame.timestamp.seconds()});
    return manifest;
}

Result<QByteArray, Error> RecordingManifest::encode() const
{
    const auto invalid = [](const char *what) {
        return Error(ErrorDomain::json, 0, QStringLiteral("%1 is not a finite number").arg(QString::fromUtf8(what)));
    };
    // NaN and infinities have no JSON form, so they fail instead of producing an unreadable file.
    if (!std::isfinite(durationSeconds))
        return fail(invalid("durationSeconds"));

    QByteArray out = "{\n";
    member(out, 2, "audioFilename", string(audioFilename), false);
    member(out, 2, "durationSeconds", number(durationSeconds), false);
    out += "  \"frames\" : [";
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const FrameEntry &entry = frames[i];
        if (!std::isfinite(entry.timestampSeconds))
            return fail(invalid("timestampSeconds"));
        // Only entries after the first are preceded by a comma.
        out += i == 0 ? "\n    {\n" : ",\n    {\n";
        member(out, 6, "filename", string(entry.filename), false);
        member(out, 6, "index", QByteArray::number(entry.index), false);
        member(out, 6, "timestampSeconds", number(entry.timestampSeconds), true);
        out += "    }";
    }
    // No frames gives "frames" : [] on one line.
    out += frames.isEmpty() ? "]\n}" : "\n  ]\n}";
    return out;
}

QByteArray RecordingManifest::number(double value)
{
    // Zero is handled first, keeping the sign of -0 and avoiding an exponent form for it.
    if (value == 0)
        return std::signbit(value) ? "-0" : "0";
    char buffer[64];
    // Scientific form without a precision yields the shortest digits that read back exactly.
    // Example: 1234.5 gives 1.2345e+03, so digits is 12345 and exponent 3.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (ec != std::errc())
        return QByteArray::number(value, 'g', 17);
    // buffer holds "-d.ddddde+XX": the shortest digits that read back exactly, and the exponent.
    const std::string text(buffer, end);
    const bool negative = text[0] == '-';
    const size_t e = text.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i) {
        if (text[i] != '.')
            digits += text[i];
    }
    const int exponent = std::atoi(text.c_str() + e + 1);

    std::string result = negative ? "-" : "";
    const double magnitude = std::fabs(value);
    // Plain notation for magnitudes from 1e-4 up to 2^53, exponent notation otherwise.
    if (magnitude >= 1e-4 && magnitude < 9007199254740992.0) {
        if (exponent >= 0) {
            const size_t integerDigits = size_t(exponent) + 1;
            if (digits.size() <= integerDigits) {
                // Example: 1500 gives digits 15, exponent 3 and 4 integer digits, padded to 1500.
                // 1234.5 takes the other branch: 1234.5.
                result += digits + std::string(integerDigits - digits.size(), '0');
            } else {
                result += digits.substr(0, integerDigits) + '.' + digits.substr(integerDigits);
            }
        } else {
            // Example: 0.00025 is 2.5e-04, which gets 3 zeros after "0.", giving 0.00025.
            result += "0." + std::string(size_t(-exponent - 1), '0') + digits;
        }
    } else {
        // Example: 1e-5 gives digits 1 and exponent -5, written 1e-05.
        result += digits.substr(0, 1);
        if (digits.size() > 1)
            result += '.' + digits.substr(1);
        char exponentText[16];
        std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        result += exponentText;
    }
    return QByteArray::fromStdString(result);
}
