/*
 * Reads requests captured by FakeModelService the way the service would. A transcription body is
 * parsed as a multipart form, using the boundary named by its Content-Type. A chat body is parsed
 * as JSON, and its messages array yields the user content blocks and the system text.
 */
#include "support/ModelRequestContents.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ModelRequestContents {

std::optional<MultipartForm> transcriptionForm(const FakeModelService::Request &request)
{
    const std::optional<QByteArray> contentType = request.header("Content-Type");
    // A missing Content-Type or boundary gives nullopt, and so does a failed parse, which passes
    // straight through.
    if (!contentType)
        return std::nullopt;
    const std::optional<QByteArray> boundary = MultipartForm::boundaryOf(*contentType);
    if (!boundary)
        return std::nullopt;
    return MultipartForm::parse(request.body, *boundary);
}

std::optional<MultipartForm::Part> formPart(const MultipartForm &form, const QByteArray &name)
{
    for (const MultipartForm::Part &part : form.parts) {
        if (part.name == name)
            return part;
    }
    return std::nullopt;
}

namespace {
QJsonArray messages(const FakeModelService::Request &request)
{
    // A body that is not a JSON object gives an empty array, so both chat readers then return
    // empty results.
    return QJsonDocument::fromJson(request.body).object().value(QStringLiteral("messages")).toArray();
}
} // namespace

QList<ChatBlock> chatUserBlocks(const FakeModelService::Request &request)
{
    QList<ChatBlock> blocks;
    for (const QJsonValue &message : messages(request)) {
        // The blocks of every user message are appended in order, not only those of the first one.
        if (message[QStringLiteral("role")].toString() != QLatin1String("user"))
            continue;
        for (const QJsonValue &block : message[QStringLiteral("content")].toArray()) {
            ChatBlock out;
            if (block[QStringLiteral("type")].toString() == QLatin1String("image_url")) {
                const QString url = block[QStringLiteral("image_url")][QStringLiteral("url")].toString();
                // Without a comma, indexOf gives -1, so the prefix is empty and the whole URL is
                // decoded as base64.
                const qsizetype comma = url.indexOf(QLatin1Char(','));
                out.isImage = true;
                out.dataUrlPrefix = url.left(comma + 1);
                out.imageBytes = QByteArray::fromBase64(url.mid(comma + 1).toLatin1());
            } else {
                // Any block not of type image_url is read as text; a block without a text field
                // gives an empty string.
                out.text = block[QStringLiteral("text")].toString();
            }
            blocks.append(out);
        }
    }
    return blocks;
}

QString chatSystemText(const FakeModelService::Request &request)
{
    // Only the first system message counts, and its content is read as a string; a content array
    // gives empty text.
    for (const QJsonValue &message : messages(request)) {
        if (message[QStringLiteral("role")].toString() == QLatin1String("system"))
            return message[QStringLiteral("content")].toString();
    }
    return {};
}

} // namespace ModelRequestContents
