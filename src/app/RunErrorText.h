#pragma once

#include "pipeline/RunError.h"

#include <QString>

// Texts and copies of run errors for the two places they leave the application state.
namespace RunErrorText {

// The longest part of a service's error body a log line carries.
inline constexpr qsizetype maxBodyExcerpt = 500;

// The body itself when short, else its first maxBodyExcerpt characters and how many were left out.
QString excerpt(const QString &body);

// The full description for a log line, where it is always marked private: kind, codes, details,
// status and an excerpt of the body.
QString describe(const RunError &error);

// The error as a crash report may carry it: kinds, domains, codes and HTTP statuses only. Detail
// texts (which may hold full paths) and response bodies (which may echo the API key or the
// user's words) are dropped, along the whole chain of wrapped errors.
RunError forCrashReport(const RunError &error);

} // namespace RunErrorText
