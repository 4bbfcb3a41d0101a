#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <QByteArray>
#include <QString>

// Reads a whole file into memory; a failure is the system's errno as a posix Error.
Result<QByteArray, Error> readFileBytes(const QString &path);
