#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

// An HTTP answer of the service: status, headers as received, body bytes.
struct HttpAnswer
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of a header, looked up ignoring letter case; none when absent.
    std::optional<QByteArray> header(QByteArrayView name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return std::nullopt;
    }
};
