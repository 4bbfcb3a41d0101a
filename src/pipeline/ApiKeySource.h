#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// Where the service client reads the stored API key: called anew for every request, answers the
// key as stored (the client trims and checks it), none when no key is stored, or the error of a
// keyring that could not be read (locked, access refused, no answer). The application wires it to
// the keychain store; tests pass a fixed key.
using ApiKeySource = std::function<QCoro::Task<Result<std::optional<QString>, Error>>()>;
