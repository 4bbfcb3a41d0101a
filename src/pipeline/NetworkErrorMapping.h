#pragma once

#include "common/Error.h"

#include <QNetworkReply>

// The URL error code for a request that got no usable HTTP answer. A user's cancel is decided by
// the caller before this (UrlErrorCode::cancelled); an OperationCanceledError that reaches this
// function is Qt's transfer timeout or the client's whole-transfer limit, hence timedOut.
UrlErrorCode urlErrorCodeFor(QNetworkReply::NetworkError error);
