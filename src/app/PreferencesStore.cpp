/*
 * Reads both preferences from the user defaults once, at construction, and from then on keeps each
 * member and its stored key in step through the two setters. resetAll goes through those same
 * setters, so its listeners are told as usual.
 */
#include "app/PreferencesStore.h"

#include "common/UserDefaults.h"

PreferencesStore::PreferencesStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_microphoneDeviceID(defaults.stringValue(microphoneDeviceIDKey).value_or(QString()))
    , m_defaultOutputMode(defaults.stringValue(defaultOutputModeKey) == QLatin1String("explain") ? OutputMode::explain
                                                                                                  : OutputMode::instruct)
{
}

void PreferencesStore::setMicrophoneDeviceID(const QString &deviceID)
{
    // Compared before the assignment, because after it the old value is gone. The write to the
    // defaults below happens either way.
    const bool changed = deviceID != m_microphoneDeviceID;
    m_microphoneDeviceID = deviceID;
    m_defaults.setValue(microphoneDeviceIDKey, m_microphoneDeviceID);
    if (changed)
        emit microphoneDeviceIDChanged();
}

void PreferencesStore::setDefaultOutputMode(OutputMode mode)
{
    const bool changed = mode != m_defaultOutputMode;
    m_defaultOutputMode = mode;
    m_defaults.setValue(defaultOutputModeKey, OutputModes::rawValue(m_defaultOutputMode));
    if (changed)
        emit defaultOutputModeChanged();
}

void PreferencesStore::resetAll()
{
    m_defaults.remove(microphoneDeviceIDKey);
    m_defaults.remove(defaultOutputModeKey);
    setMicrophoneDeviceID(QString());
    setDefaultOutputMode(OutputMode::instruct);
}
