/*
 * Parses a multipart/form-data body strictly, for tests that check what was uploaded. parse()
 * walks the body one part at a time: each part must open with the delimiter and CRLF, its header
 * lines are split at ": ", and its data runs up to the next CRLF and delimiter. The name, filename
 * and Content-Type are then read from those headers, with quotedParameter() pulling the quoted
 * values out of Content-Disposition. boundaryOf() supplies the boundary that parse() needs. Any
 * break from the layout gives no form at all, never a partial one.
 */
#include "support/MultipartForm.h"

namespace {
// The quoted parameter `key="..."` of a Content-Disposition value (quotes are not escaped).
std::optional<QByteArray> quotedParameter(const QByteArray &value, const QByteArray &key)
{
    // The leading "; " stops a search for name from matching inside filename. In `form-data;
    // name="a"; filename="b.txt"`, the marker for name starts at 9, so from is 17, next is 18, and
    // the result is "a".
    const QByteArray marker = "; " + key + "=\"";
    const qsizetype start = value.indexOf(marker);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + marker.size();
    // The value ends at the last quote before the next "; " parameter or the end.
    const qsizetype next = value.indexOf("\"; ", from);
    const qsizetype end = next >= 0 ? next : value.lastIndexOf('"');
    // Happens when no quote follows the value, because lastIndexOf then finds the opening quote at
    // from - 1.
    if (end < from)
        return std::nullopt;
    return value.mid(from, end - from);
}
} // namespace

std::optional<MultipartForm> MultipartForm::parse(const QByteArray &body, const QByteArray &boundary)
{
    const QByteArray delimiter = "--" + boundary;
    const QByteArray closing = delimiter + "--\r\n";
    // Nothing may follow the closing delimiter.
    if (!body.endsWith(closing))
        return std::nullopt;
    MultipartForm form;
    qsizetype pos = 0;
    // A body that is only the closing delimiter gives closingAt 0 and a form with no parts.
    const qsizetype closingAt = body.size() - closing.size();
    while (pos < closingAt) {
        if (body.mid(pos, delimiter.size() + 2) != delimiter + "\r\n")
            return std::nullopt;
        pos += delimiter.size() + 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        if (headEnd < 0)
            return std::nullopt;
        Part part;
        for (const QByteArray &line : body.mid(pos, headEnd - pos).split('\n')) {
            const QByteArray clean = line.endsWith('\r') ? line.chopped(1) : line;
            const qsizetype colon = clean.indexOf(": ");
            // Also rejects a part with no headers at all: its empty header block splits into one
            // empty line.
            if (colon <= 0)
                return std::nullopt;
            part.headers.append({clean.left(colon), clean.mid(colon + 2)});
        }
        pos = headEnd + 4;
        // The CRLF before a delimiter belongs to the delimiter, not to the data. The closing
        // "--B--" matches this search too.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            return std::nullopt;
        part.data = body.mid(pos, next - pos);
        // Leaves pos on the delimiter, so the next round checks it or the loop stops at closingAt.
        pos = next + 2;
        // Header names are matched case-sensitively, and a repeated header overwrites the value
        // taken from an earlier one.
        for (const auto &[name, value] : part.headers) {
            if (name == "Content-Disposition") {
                // The name must be the first parameter, written exactly this way.
                if (!value.startsWith("form-data; name=\""))
                    return std::nullopt;
                const std::optional<QByteArray> partName = quotedParameter(value, "name");
                if (!partName)
                    return std::nullopt;
                part.name = *partName;
                part.filename = quotedParameter(value, "filename");
            } else if (name == "Content-Type") {
                part.contentType = value;
            }
        }
        form.parts.append(std::move(part));
    }
    // The last part must end exactly where the closing delimiter begins.
    if (pos != closingAt)
        return std::nullopt;
    return form;
}

std::optional<QByteArray> MultipartForm::boundaryOf(const QByteArray &contentType)
{
    const QByteArray prefix = "multipart/form-data; boundary=";
    // The match is case-sensitive, and the rest is taken verbatim: "multipart/form-data;
    // boundary=xyz" gives "xyz".
    if (!contentType.startsWith(prefix) || contentType.size() == prefix.size())
        return std::nullopt;
    return contentType.mid(prefix.size());
}
