#pragma once

#include "support/FakeModelService.h"
#include "support/MultipartForm.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What a run sent to the fake model service, read back the way the service reads it.
namespace ModelRequestContents {

// The transcription upload as a form; none when the body is not a well-formed multipart form
// with the boundary its Content-Type names.
std::optional<MultipartForm> transcriptionForm(const FakeModelService::Request &request);
// The first part of that name; none when there is none.
std::optional<MultipartForm::Part> formPart(const MultipartForm &form, const QByteArray &name);

// One content block of the chat request's user message: text, or an image as the bytes its
// data URL carries (with the URL's media-type prefix, "data:image/jpeg;base64,").
struct ChatBlock
{
    bool isImage = false;
    QString text;          // text blocks
    QString dataUrlPrefix; // image blocks: everything up to and including the first ','
    QByteArray imageBytes; // image blocks: the decoded base64
};
// The user message's blocks in order; empty when the body is not the expected JSON.
QList<ChatBlock> chatUserBlocks(const FakeModelService::Request &request);
// The system message's text.
QString chatSystemText(const FakeModelService::Request &request);

} // namespace ModelRequestContents
