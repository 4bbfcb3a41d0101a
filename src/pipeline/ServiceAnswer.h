#pragma once

#include "common/Error.h"
#include "common/Result.h"
#include "pipeline/HttpAnswer.h"

#include <QStringDecoder>

#include <optional>

// A service error value with every field given (the error structs are plain aggregates).
template <typename ServiceError>
ServiceError serviceError(typename ServiceError::Kind kind, std::optional<Error> underlying = std::nullopt,
                          int status = 0, std::optional<QString> body = std::nullopt)
{
    return ServiceError{kind, std::move(underlying), status, std::move(body)};
}

// The failures both services draw from a send: no answer is `network` carrying why; 200 to 299 is
// success (none); 429 (after the client's one resend) is `rateLimited`; 401 is `auth`; any other
// status is `server` with the body read as UTF-8 (none when it is not valid UTF-8).
template <typename ServiceError>
std::optional<ServiceError> failureOfAnswer(const Result<HttpAnswer, Error> &answer)
{
    using Kind = typename ServiceError::Kind;
    if (!answer)
        return serviceError<ServiceError>(Kind::network, answer.error());
    const int status = answer->status;
    if (status >= 200 && status <= 299)
        return std::nullopt;
    if (status == 429)
        return serviceError<ServiceError>(Kind::rateLimited);
    if (status == 401)
        return serviceError<ServiceError>(Kind::auth);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(answer->body);
    std::optional<QString> body;
    if (!decoder.hasError())
        body = std::move(text);
    return serviceError<ServiceError>(Kind::server, std::nullopt, status, std::move(body));
}
