#pragma once

#include "app/RecordingState.h"
#include "status/RowTrailing.h"

#include <QString>

#include <optional>

// What the tray panel's recording row shows and does in each state: stop an active recording,
// nothing while processing (greyed), otherwise start a whole-display recording.
struct RecordingRowModel
{
    enum class Action { stop, none, start };

    QString label;
    RowTrailing trailing;
    bool isDisabled = false;
    Action action = Action::none;

    // The recording hot key's default chord. The row shows the chord in use as a hint only.
    static inline const QString hotkeyHint = QStringLiteral("Super+Shift+R");

    // With no chord (the user cleared it) the row shows no hint.
    static RecordingRowModel forState(const RecordingState &state, const std::optional<QString> &hotkeyText = hotkeyHint);

    bool operator==(const RecordingRowModel &) const = default;
};
