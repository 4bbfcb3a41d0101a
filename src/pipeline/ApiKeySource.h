#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// Where the service client reads the stored API key: called anew for every request, answers the
// key as stored (the client trims and checks it) or none when no key is stored. The application
// wires it to the keychain store; tests pass a fixed key.
using ApiKeySource = std::function<QCoro::Task<std::optional<QString>>()>;
