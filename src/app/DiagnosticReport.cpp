/*
 * Assembles the support report line by line. buildDiagnosticReport reads the last crash event
 * identifier, writes the version, permission, capture, output and support sections from the
 * caller's Inputs, and then appends the notice-level log lines of the last minute. Each small
 * helper turns one value into the text the report shows, so the settings window and tests can call
 * it on its own. No state is kept: build info, kernel version and log store are read on every
 * call.
 */
#include "app/DiagnosticReport.h"

#include "BuildInfo.h"
#include "app/CrashReporting.h"
#include "app/GlobalShortcuts.h"
#include "app/PrivateTextScrubber.h"
#include "common/LogStore.h"
#include "pipeline/MicrophoneChoice.h"

#include <QSysInfo>

namespace DiagnosticReport {
namespace {
// Example: an empty build number becomes "?", so a build without version info still gives "?
// (build ?)".
QString orQuestionMark(const QString &text) { return text.isEmpty() ? QStringLiteral("?") : text; }

// Only error and fault get their own tag; every other level, notice included, prints as NOTICE.
QString levelText(LogLevel level)
{
    switch (level) {
    case LogLevel::error: return QStringLiteral("ERROR");
    case LogLevel::fault: return QStringLiteral("FAULT");
    default: return QStringLiteral("NOTICE");
    }
}
} // namespace

QString appVersionString(const QString &shortVersion, const QString &buildNumber)
{
    // Example: ("1.2", "") gives "1.2 (build ?)".
    return orQuestionMark(shortVersion) + QStringLiteral(" (build ") + orQuestionMark(buildNumber) + QLatin1Char(')');
}

QString appVersionString()
{
    return appVersionString(QString::fromUtf8(BuildInfo::shortVersion), QString::fromUtf8(BuildInfo::buildNumber));
}

QString osVersionString() { return QSysInfo::kernelVersion(); }

std::optional<QString> hotKeyText(GlobalShortcuts &shortcuts)
{
    return shortcuts.displayText(ShortcutName::toggleRecording());
}

QString hotKeyState(GlobalShortcut::GrabOutcome outcome)
{
    // nothingToGrab breaks out of the switch to the shared return below, which also covers any
    // value not listed.
    switch (outcome) {
    case GlobalShortcut::GrabOutcome::grabbed: return QStringLiteral("hot key held");
    case GlobalShortcut::GrabOutcome::taken: return QStringLiteral("hot key taken by another program");
    case GlobalShortcut::GrabOutcome::failed: return QStringLiteral("hot key refused by the desktop");
    case GlobalShortcut::GrabOutcome::nothingToGrab: break;
    }
    return QStringLiteral("no hot key");
}

QString hotKeyState(GlobalShortcuts &shortcuts)
{
    return hotKeyState(shortcuts.grabOutcome(ShortcutName::toggleRecording()));
}

QString microphoneDescription(const QString &storedID, const std::function<std::optional<QString>(const QString &)> &nameOf)
{
    // An empty identifier means the system default, and nameOf is not asked at all.
    if (storedID.isEmpty())
        return QStringLiteral("System Default");
    // A null lookup, as microphoneDeviceLine passes for the default case, or a lookup that finds
    // nothing, leads to the "Not connected" text with the stored identifier.
    if (nameOf) {
        if (const std::optional<QString> name = nameOf(storedID))
            return *name;
    }
    return QStringLiteral("Not connected (stored: ") + storedID + QLatin1Char(')');
}

QString microphoneStatusLine(const Inputs &inputs)
{
    // As the settings row: the list says why there is no microphone, unless access was never given.
    const PermissionStatus status = inputs.microphoneStatus;
    // Example: with access granted and a silent server, the line shows notAnswering; if access was
    // never asked or was refused, that status is shown instead because it explains the missing
    // microphone.
    if (!inputs.soundServerAnswers && status != PermissionStatus::notDetermined && status != PermissionStatus::denied)
        return permissionStatusName(PermissionStatus::notAnswering);
    return permissionStatusName(status);
}

QString microphoneDeviceLine(const Inputs &inputs)
{
    if (inputs.soundServerAnswers)
        return microphoneDescription(inputs.microphoneDeviceID, inputs.microphoneName);
    // Whether the chosen microphone is there is unknown: it is named as the server named it last.
    const QString stored = inputs.microphoneDeviceID;
    // An empty identifier gives the system-default text; otherwise the name comes from
    // MicrophoneChoice::lastNamed over the devices listed before the silence.
    const QString chosen = stored.isEmpty() ? microphoneDescription(stored, {})
                                            : MicrophoneChoice::lastNamed(inputs.devicesBeforeSilence, stored).localizedName;
    return chosen
        + (inputs.firstListPending ? QStringLiteral(" (still asking the sound server)")
                                   : QStringLiteral(" (the sound server isn’t answering)"));
}

QStringList recentLogEntries(double windowSeconds, const QDateTime &now)
{
    // The window becomes milliseconds: 60 seconds puts the start 60000 ms before now.
    const QDateTime since = now.addMSecs(qint64(-windowSeconds * 1000));
    QStringList lines;
    for (const LogEntry &entry : LogStore::instance().entries(since, LogLevel::notice)) {
        // Entries stamped after now are skipped, so the window ends exactly at the given time.
        if (entry.time > now)
            continue;
        // Times print in UTC with milliseconds, and each text passes through scrubPrivateText
        // before it reaches the report.
        lines << QLatin1Char('[') + entry.time.toUTC().toString(Qt::ISODateWithMs) + QStringLiteral("] [")
                + entry.category + QStringLiteral("] [") + levelText(entry.level) + QStringLiteral("] ")
                + scrubPrivateText(entry.text);
    }
    return lines;
}

QString buildDiagnosticReport(const Inputs &inputs)
{
    // Read once before the list is built; it stays none until an event has passed the crash event
    // hook in this process.
    const std::optional<QString> crashReportID = CrashReporting::lastEventID();
    QStringList lines{
        QStringLiteral("Lumko ") + appVersionString(),
        QStringLiteral("Linux ") + osVersionString(),
        QString(),
        QStringLiteral("Permissions:"),
        QStringLiteral("  Screen Recording: ") + inputs.screenRecordingStatus,
        QStringLiteral("  Microphone:       ") + microphoneStatusLine(inputs),
        QStringLiteral("  Accessibility:    ") + inputs.hotKeyState,
        QString(),
        QStringLiteral("Capture:"),
        QStringLiteral("  Microphone: ") + microphoneDeviceLine(inputs),
        QStringLiteral("  Hotkey:     ") + inputs.hotKeyText.value_or(QStringLiteral("(none)")),
        QString(),
        QStringLiteral("Output:"),
        QStringLiteral("  Default mode: ") + inputs.defaultOutputMode,
        QString(),
        QStringLiteral("Support:"),
        QStringLiteral("  Crash report ID: ") + crashReportID.value_or(QStringLiteral("(none this launch)")),
        QString(),
        QStringLiteral("Recent log entries (last 60s, level=notice+) — REVIEW BEFORE SHARING:"),
    };
    // The 60-second window matches the heading above, and now defaults to the current UTC time.
    const QStringList entries = recentLogEntries(60);
    if (entries.isEmpty())
        lines << QStringLiteral("  (no entries)");
    for (const QString &entry : entries)
        lines << QStringLiteral("  ") + entry;
    // Lines join with newlines and get no trailing newline.
    return lines.join(QLatin1Char('\n'));
}

} // namespace DiagnosticReport
