#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

// Reads a multipart/form-data body the way a strict server does, for checking what was uploaded.
struct MultipartForm
{
    struct Part
    {
        QList<QPair<QByteArray, QByteArray>> headers; // as written, in order
        QByteArray name;                              // from Content-Disposition
        std::optional<QByteArray> filename;           // from Content-Disposition
        std::optional<QByteArray> contentType;
        QByteArray data;
    };

    QList<Part> parts;

    // None when the body does not follow the layout: "--B" CRLF, headers, CRLF, data, CRLF per
    // part, closed by "--B--" CRLF with nothing before or after.
    static std::optional<MultipartForm> parse(const QByteArray &body, const QByteArray &boundary);
    // The boundary of a "multipart/form-data; boundary=..." Content-Type value.
    static std::optional<QByteArray> boundaryOf(const QByteArray &contentType);
};
