#include "settings/CaptureSection.h"

#include "app/PermissionsManager.h"
#include "app/SoundServerText.h"
#include "settings/MicrophonePicker.h"
#include "settings/MicrophonePickerModel.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsServices.h"
#include "widgets/Palette.h"
#include "widgets/TextLabel.h"
#include "widgets/UiFont.h"

#include <optional>

namespace {
// `listed`: what the watched device list says, when it is watched: granted (it holds a
// microphone), unavailable (it holds none) or notAnswering (it holds none, for the sound server
// does not answer). The permission status is only as fresh as its last check (the hot key, the
// setup window), while the list beside the row follows the sound server, so the list says whether
// a microphone is there, and why not.
QString microphoneDescription(PermissionStatus status, std::optional<PermissionStatus> listed)
{
    if (listed && status != PermissionStatus::notDetermined && status != PermissionStatus::denied)
        status = *listed;
    switch (status) {
    case PermissionStatus::granted:
        return QStringLiteral("Input device used to record your narration.");
    case PermissionStatus::unavailable:
        return QStringLiteral("No microphone found — plug one in, or start your sound server.");
    case PermissionStatus::notAnswering:
        return SoundServerText::notAnswering();
    case PermissionStatus::notDetermined:
    case PermissionStatus::denied:
        break;
    }
    return QStringLiteral("Microphone access isn't granted — re-run setup to enable it.");
}
} // namespace

CaptureSection::CaptureSection(const SettingsServices &services, QWidget *parent)
    : SettingsSection(QStringLiteral("Capture"), parent)
{
    auto *model = new MicrophonePickerModel(*services.preferences, *services.microphones, this);
    m_picker = new MicrophonePicker(*model);
    PermissionsManager *permissions = services.permissions;
    const auto describe = [model, permissions] {
        std::optional<PermissionStatus> listed;
        if (model->isWatching()) {
            listed = model->hasDevices()             ? PermissionStatus::granted
                     : model->soundServerAnswers() ? PermissionStatus::unavailable
                                                   : PermissionStatus::notAnswering;
        }
        return microphoneDescription(permissions->microphoneStatus(), listed);
    };
    m_microphoneRow = new SettingsRow(QStringLiteral("Microphone Source"), describe(), 14, m_picker);
    addRow(m_microphoneRow);
    const auto showDescription = [this, describe] { m_microphoneRow->setDescription(describe()); };
    connect(permissions, &PermissionsManager::microphoneStatusChanged, m_microphoneRow, showDescription);
    connect(model, &MicrophonePickerModel::entriesChanged, m_microphoneRow, showDescription);
    addDivider();

    QWidget *hotkey = nullptr;
    if (services.makeHotkeyControl) {
        hotkey = services.makeHotkeyControl(this);
    } else {
        hotkey = new TextLabel(services.hotKeyText().value_or(QStringLiteral("None")), UiFont::monospaced(12), Palette::textSecondary());
        hotkey->setObjectName(QStringLiteral("hotkeyText"));
    }
    m_hotkeyRow = new SettingsRow(QStringLiteral("Global Hotkey"), QStringLiteral("Press anywhere to start a recording."), 14, hotkey);
    addRow(m_hotkeyRow);
}
