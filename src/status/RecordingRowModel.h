#pragma once

#include "app/RecordingState.h"
#include "status/RowTrailing.h"

#include <QString>

// What the tray panel's recording row shows and does in each state: stop an active recording,
// nothing while processing (greyed), otherwise start a whole-display recording.
struct RecordingRowModel
{
    enum class Action { stop, none, start };

    QString label;
    RowTrailing trailing;
    bool isDisabled = false;
    Action action = Action::none;

    // The recording hot key's default chord, shown as a hint only.
    static inline const QString hotkeyHint = QStringLiteral("Super+Shift+R");

    static RecordingRowModel forState(const RecordingState &state);

    bool operator==(const RecordingRowModel &) const = default;
};
