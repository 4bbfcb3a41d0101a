/*
 * Maps a recording state and an optional hot key text to the tray row's label, hint, disabled flag
 * and action.
 */
#include "status/RecordingRowModel.h"

RecordingRowModel RecordingRowModel::forState(const RecordingState &state, const std::optional<QString> &hotkeyText)
{
    const RowTrailing hint = hotkeyText ? RowTrailing::hotkey(*hotkeyText) : RowTrailing::none();
    // An active recording is tested before processing.
    if (state.isRecordingActive())
        return {QStringLiteral("Stop Recording"), hint, false, Action::stop};
    if (state.kind() == RecordingState::Kind::processing)
        return {QStringLiteral("Processing…"), hint, true, Action::none};
    // Any other state offers Start.
    return {QStringLiteral("Start Recording"), hint, false, Action::start};
}
