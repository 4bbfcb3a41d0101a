#pragma once

#include "common/UserDefaults.h"
#include "widgets/WarningNotice.h"

// The notice that the saved settings could not be read at start, so that Lumko runs on its
// defaults: why, and where the old file was kept when it was kept aside. The setup window, which
// opens then as on a first launch, and the settings window both show it for the whole run. Hidden
// when the settings were read.
class UnreadSettingsNotice : public WarningNotice
{
    Q_OBJECT
public:
    // None: hidden.
    explicit UnreadSettingsNotice(const UserDefaults *defaults, QWidget *parent = nullptr);

    using WarningNotice::text;
    // "Your saved settings could not be read (malformed JSON at offset 3: ...). Lumko started from
    // its defaults; the old file was kept as ~/.config/Lumko/settings.json.unreadable-2026...Z."
    static QString text(const UserDefaults::ReadProblem &problem);
};
