/*
 * Builds the picker's entries from the microphone service's device list and the stored preference,
 * and reports changes through entriesChanged and selectionChanged. start opens a device watch that
 * reloads on each server change, and stop drops it. loadDevices compares a fresh snapshot with the
 * cached one and signals only when something differs. Choosing an entry writes the preference,
 * whose change signal feeds back into both signals.
 */
#include "settings/MicrophonePickerModel.h"

#include "app/PreferencesStore.h"
#include "pipeline/MicrophoneChoice.h"
#include "platform/Microphone.h"

#include <algorithm>

MicrophonePickerModel::MicrophonePickerModel(PreferencesStore &preferences, MicrophoneService &microphones, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_microphones(microphones)
{
    // Fires for every change of the stored identifier, including changes made through choose.
    connect(&m_preferences, &PreferencesStore::microphoneDeviceIDChanged, this, [this] {
        emit entriesChanged(); // the "not connected" entry comes and goes with the choice
        emit selectionChanged();
    });
}

MicrophonePickerModel::~MicrophonePickerModel() = default;

void MicrophonePickerModel::start()
{
    const bool wasWatching = isWatching();
    // A second start keeps the existing watch rather than opening another.
    if (!m_watch)
        m_watch = m_microphones.watchDevices([this] { loadDevices(); });
    // The list now tells whether a microphone is there, even while it stays as it was (empty).
    if (!loadDevices() && isWatching() != wasWatching)
        emit entriesChanged();
}

void MicrophonePickerModel::stop() { m_watch.reset(); }

bool MicrophonePickerModel::loadDevices()
{
    QList<Entry> devices;
    for (const AudioDevice &device : m_microphones.devices())
        devices.append({device.uniqueId, device.localizedName, true});
    // The snapshot also covers the server's state and the last known devices, since either one
    // changes how entries() lists a missing stored microphone.
    const bool serverAnswers = m_microphones.soundServerAnswers();
    const bool listPending = m_microphones.firstListPending();
    std::vector<AudioDevice> beforeSilence = m_microphones.devicesBeforeSilence();
    if (devices == m_devices && serverAnswers == m_serverAnswers && listPending == m_listPending
        && beforeSilence == m_devicesBeforeSilence)
        return false;
    m_devices = std::move(devices);
    m_serverAnswers = serverAnswers;
    m_listPending = listPending;
    m_devicesBeforeSilence = std::move(beforeSilence);
    emit entriesChanged();
    return true;
}

QList<MicrophonePickerModel::Entry> MicrophonePickerModel::entries() const
{
    // Example: with stored "usb-1", devices A and B, and an answering server, the list reads
    // System Default, A, B, "usb-1 — not connected".
    QList<Entry> list{{QString(), systemDefaultName, true}};
    list.append(m_devices);
    const QString stored = m_preferences.microphoneDeviceID();
    if (stored.isEmpty() || std::any_of(m_devices.begin(), m_devices.end(), [&](const Entry &e) { return e.id == stored; }))
        return list;
    if (!m_serverAnswers)
        list.append({stored, MicrophoneChoice::lastNamed(m_devicesBeforeSilence, stored).localizedName, true});
    else
        list.append({stored, QStringLiteral("%1 — not connected").arg(stored), false});
    return list;
}

QString MicrophonePickerModel::selection() const { return m_preferences.microphoneDeviceID(); }

void MicrophonePickerModel::choose(const QString &id) { m_preferences.setMicrophoneDeviceID(id); }
