#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

// Lays out a multipart/form-data body. Names, file names and values are written unchanged (no
// escaping, quoting or folding); the caller sets the request's "Content-Type" to
// "multipart/form-data; boundary=" + boundary.
struct MultipartBuilder
{
    struct Text
    {
        QString name;
        QString value;
    };
    struct File
    {
        QString name;
        QString filename;
        QString mimeType;
        QByteArray data;
    };
    using Part = std::variant<Text, File>;

    QString boundary;

    // For each part "--B" CRLF, its headers, a blank line, its content and CRLF; then "--B--" CRLF.
    QByteArray build(const QList<Part> &parts) const;
};
