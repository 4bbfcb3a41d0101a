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
enum class Listed { microphones, none, notAnswering, asking };

// `listed`: what the watched device list says, when it is watched: it holds a microphone, it holds
// none, it holds none for the sound server does not answer, or for its first list is still on its
// way. The permission status is only as fresh as its last check (the hot key, the setup window),
// while the list beside the row follows the sound server, so the list says whether a microphone is
// there, and why not.
QString microphoneDescription(PermissionStatus status, std::optional<Listed> listed)
{
    if (status == PermissionStatus::notDetermined || status == PermissionStatus::denied)
        return QStringLiteral("Microphone access isn't granted — re-run setup to enable it.");
    if (listed == Listed::asking)
        return SoundServerText::stillAsking();
    if (listed == Listed::microphones || (!listed && status == PermissionStatus::granted))
        return QStringLiteral("Input device used to record your narration.");
    if (listed == Listed::notAnswering || (!listed && status == PermissionStatus::notAnswering))
        return SoundServerText::notAnswering();
    return SoundServerText::noMicrophone();
}
} // namespace

CaptureSection::CaptureSection(const SettingsServices &services, QWidget *parent)
    : SettingsSection(QStringLiteral("Capture"), parent)
{
    auto *model = new MicrophonePickerModel(*services.preferences, *services.microphones, this);
    m_picker = new MicrophonePicker(*model);
    PermissionsManager *permissions = services.permissions;
    const auto describe = [model, permissions] {
        std::optional<Listed> listed;
        if (model->isWatching()) {
            listed = model->hasDevices()           ? Listed::microphones
                     : model->isAsking()           ? Listed::asking
                     : model->soundServerAnswers() ? Listed::none
                                                   : Listed::notAnswering;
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
