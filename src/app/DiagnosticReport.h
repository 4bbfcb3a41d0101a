#pragma once

#include "app/PermissionStatus.h"
#include "platform/Microphone.h"
#include "platform/input/GlobalShortcut.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class GlobalShortcuts;

// The plain-text summary a user copies from the settings window into a support request. Built on
// demand on the main thread, never stored. Log lines come from this process's ring buffer, where
// private values are already redacted; paths and key-like words are scrubbed once more.
namespace DiagnosticReport {

// What the report shows of values other parts own; the caller reads them as they stand.
struct Inputs
{
    // Case name of the screen-recording status: "notDetermined", "granted" or "denied".
    QString screenRecordingStatus;
    // The microphone's status as last checked; the report prints its case name (see below).
    PermissionStatus microphoneStatus = PermissionStatus::notDetermined;
    // The accessibility line: on this desktop it stands for the hot key's grab (hotKeyState).
    QString hotKeyState;
    // The stored microphone identifier; empty means the system default.
    QString microphoneDeviceID;
    // Name of the connected capture device with that identifier, none when it is not connected.
    std::function<std::optional<QString>(const QString &deviceID)> microphoneName;
    // What the device list says of the sound server now (see MicrophoneService): while it does not
    // answer, or its first list is still on its way, both microphone lines say so, as the settings
    // do, and name the chosen microphone as the picker does, by the inputs it listed last.
    bool soundServerAnswers = true;
    bool firstListPending = false;
    std::vector<AudioDevice> devicesBeforeSilence;
    // Display text of the recording shortcut ("Super+Shift+R"); none when the user cleared it.
    std::optional<QString> hotKeyText;
    // "Instruct" or "Explain".
    QString defaultOutputMode;
};

QString buildDiagnosticReport(const Inputs &inputs);

// The report's hot-key text: the chord of `toggleRecording` in use ("Super+Shift+R"), none when the
// user cleared it.
std::optional<QString> hotKeyText(GlobalShortcuts &shortcuts);

// What the desktop made of the grab of `toggleRecording`: "hot key held", "hot key taken by another
// program", "hot key refused by the desktop" or "no hot key" (cleared).
QString hotKeyState(GlobalShortcut::GrabOutcome outcome);
QString hotKeyState(GlobalShortcuts &shortcuts);

// "<short version> (build <build number>)"; an empty piece shows as "?".
QString appVersionString(const QString &shortVersion, const QString &buildNumber);
QString appVersionString();
// The running kernel's release (the report's system line is "Linux " followed by it).
QString osVersionString();
// "System Default", the connected device's name, or "Not connected (stored: <id>)".
QString microphoneDescription(const QString &storedID,
                              const std::function<std::optional<QString>(const QString &)> &nameOf);
// The two microphone lines' values as the inputs give them, the sound server's state included.
QString microphoneStatusLine(const Inputs &inputs);
QString microphoneDeviceLine(const Inputs &inputs);
// This process's log lines of the last `windowSeconds` at notice level and above, oldest first:
// "[<ISO 8601 UTC time>] [<category>] [NOTICE|ERROR|FAULT] <text>".
QStringList recentLogEntries(double windowSeconds, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace DiagnosticReport
