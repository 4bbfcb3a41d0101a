#pragma once

#include "app/OutputMode.h"

#include <QObject>
#include <QString>

class UserDefaults;

// The microphone chosen for narration and the default output mode, kept in the user defaults.
// Every assignment is written through at once (equal values included); observers hear only real
// changes. Main thread only. The defaults must outlive the store.
class PreferencesStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString microphoneDeviceID READ microphoneDeviceID WRITE setMicrophoneDeviceID NOTIFY microphoneDeviceIDChanged)
    Q_PROPERTY(OutputMode defaultOutputMode READ defaultOutputMode WRITE setDefaultOutputMode NOTIFY defaultOutputModeChanged)

public:
    static inline const QString microphoneDeviceIDKey = QStringLiteral("qm.microphone.deviceID");
    static inline const QString defaultOutputModeKey = QStringLiteral("defaultOutputMode");

    // Reads both values (absent: "" and instruct; a mode other than exactly "explain" reads as
    // instruct and stays stored until the next assignment). Writes nothing.
    explicit PreferencesStore(UserDefaults &defaults, QObject *parent = nullptr);

    // The source name of the chosen microphone; empty means the system default.
    QString microphoneDeviceID() const { return m_microphoneDeviceID; }
    void setMicrophoneDeviceID(const QString &deviceID);

    OutputMode defaultOutputMode() const { return m_defaultOutputMode; }
    void setDefaultOutputMode(OutputMode mode);

    // Removes both keys, then assigns "" and instruct through the setters, so the defaults end up
    // holding "" and "instruct".
    void resetAll();

signals:
    void microphoneDeviceIDChanged();
    void defaultOutputModeChanged();

private:
    UserDefaults &m_defaults;
    QString m_microphoneDeviceID;
    OutputMode m_defaultOutputMode = OutputMode::instruct;
};
