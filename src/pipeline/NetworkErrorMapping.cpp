#include "pipeline/NetworkErrorMapping.h"

UrlErrorCode urlErrorCodeFor(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
    // Qt's catch-alls of the network and proxy layers (no route to host, network unreachable,
    // ...): every failure to connect means the service could not be reached.
    case E::UnknownNetworkError:
    case E::UnknownProxyError:
        return UrlErrorCode::cannotConnectToHost;
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError:
    // The connection was lost after the body went out; the request is never sent twice.
    case E::ContentReSendError:
        return UrlErrorCode::networkConnectionLost;
    case E::HostNotFoundError:
    case E::ProxyNotFoundError:
        return UrlErrorCode::cannotFindHost;
    case E::TimeoutError:
    case E::ProxyTimeoutError:
    case E::OperationCanceledError:
        return UrlErrorCode::timedOut;
    case E::SslHandshakeFailedError:
        return UrlErrorCode::secureConnectionFailed;
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
        return UrlErrorCode::notConnectedToInternet;
    case E::BackgroundRequestNotAllowedError:
        return UrlErrorCode::dataNotAllowed;
    case E::TooManyRedirectsError:
        return UrlErrorCode::httpTooManyRedirects;
    case E::InsecureRedirectError:
    case E::ProtocolUnknownError:
        return UrlErrorCode::unsupportedURL;
    case E::ProxyAuthenticationRequiredError:
        return UrlErrorCode::userAuthenticationRequired;
    case E::ProtocolFailure:
        return UrlErrorCode::cannotParseResponse;
    case E::ProtocolInvalidOperationError:
        return UrlErrorCode::badServerResponse;
    default:
        // HTTP status errors arrive here only without a status: no usable answer.
        if ((error >= E::ContentAccessDenied && error <= E::UnknownContentError)
            || (error >= E::InternalServerError && error <= E::UnknownServerError))
            return UrlErrorCode::badServerResponse;
        return UrlErrorCode::unknown;
    }
}
