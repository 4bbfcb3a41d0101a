#pragma once

#include <QList>
#include <QString>

#include <optional>

// The default output mode, a stored choice the settings window shows and the diagnostics report
// names. Stored as its raw value.
enum class OutputMode { instruct, explain };

namespace OutputModes {
// Every mode in the order the settings picker shows them.
inline const QList<OutputMode> &all()
{
    static const QList<OutputMode> modes{OutputMode::instruct, OutputMode::explain};
    return modes;
}

inline QString rawValue(OutputMode mode)
{
    return mode == OutputMode::explain ? QStringLiteral("explain") : QStringLiteral("instruct");
}

// Exactly "instruct" or "explain"; anything else (other case included) is no mode.
inline std::optional<OutputMode> fromRawValue(const QString &raw)
{
    if (raw == QLatin1String("instruct"))
        return OutputMode::instruct;
    if (raw == QLatin1String("explain"))
        return OutputMode::explain;
    return std::nullopt;
}
} // namespace OutputModes
