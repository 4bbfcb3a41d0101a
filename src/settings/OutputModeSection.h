#pragma once

#include "settings/SettingsSection.h"

class PreferencesStore;
class SegmentedControl;

// "Output Mode": the default mode of a new prompt, with a fixed explanation of both modes.
class OutputModeSection : public SettingsSection
{
    Q_OBJECT
public:
    explicit OutputModeSection(PreferencesStore &preferences, QWidget *parent = nullptr);

    SegmentedControl *picker() const { return m_picker; }

private:
    SegmentedControl *m_picker;
};
