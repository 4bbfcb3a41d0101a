#pragma once

#include <QString>

// For text that leaves the process (crash reports, the diagnostics report): replaces full paths
// and file URLs by their file names, and secret keys, bearer credentials and token- or hash-like
// words (32 or more letters and digits mixed) by "[redacted]". Web URLs stay as they are.
QString scrubPrivateText(const QString &text);
