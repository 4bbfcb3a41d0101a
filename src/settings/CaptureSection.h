/*
 * Declares the Capture section, whose constructor sets the microphone picker and the two rows
 * (microphone, hot key) that the getters hand out; the picker is the microphone row's control.
 */
#pragma once

#include "settings/SettingsSection.h"

class MicrophonePicker;
class SettingsRow;
struct SettingsServices;

// "Capture": the microphone used for recordings and the global hot key.
class CaptureSection : public SettingsSection
{
    Q_OBJECT
public:
    explicit CaptureSection(const SettingsServices &services, QWidget *parent = nullptr);

    MicrophonePicker *microphonePicker() const { return m_picker; }
    SettingsRow *microphoneRow() const { return m_microphoneRow; }
    SettingsRow *hotkeyRow() const { return m_hotkeyRow; }

private:
    MicrophonePicker *m_picker;
    SettingsRow *m_microphoneRow;
    SettingsRow *m_hotkeyRow;
};
