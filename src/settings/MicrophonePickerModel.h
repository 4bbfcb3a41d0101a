#pragma once

#include "platform/Microphone.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class PreferencesStore;

// What the "Microphone Source" picker lists and selects. The list follows the sound server live
// while the picker is on screen (a device plugged in or out shows at once). The stored choice is
// only ever changed by the user picking an entry: a stored microphone that is not plugged in
// stays stored, is listed as not connected and shows selected. While the sound server does not
// answer (or has not yet given its first list) it cannot say whether the stored microphone is
// there: it is listed by the name the server gave it last (else its identifier), not as not
// connected. Main thread only; the store and the service must outlive the
// model.
class MicrophonePickerModel : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QString id;   // empty: the system default
        QString name; // shown as plain text
        bool connected = true; // false: listed as not connected
        bool operator==(const Entry &) const = default;
    };

    static inline const QString systemDefaultName = QStringLiteral("System Default");

    MicrophonePickerModel(PreferencesStore &preferences, MicrophoneService &microphones, QObject *parent = nullptr);
    ~MicrophonePickerModel() override;

    // On screen: lists the devices and follows the server; off screen: stops following.
    void start();
    void stop();
    bool isWatching() const { return m_watch != nullptr; }

    // "System Default", then the devices in the server's order, then the stored microphone when it
    // is not listed.
    QList<Entry> entries() const;
    // Whether a divider follows "System Default" (there are devices).
    bool hasDevices() const { return !m_devices.isEmpty(); }
    // False while there are no devices because the sound server does not answer, or has not yet
    // given its first list.
    bool soundServerAnswers() const { return m_serverAnswers; }
    // True while there are no devices because the sound server's first list is still on its way.
    bool isAsking() const { return m_listPending; }
    // The entry that shows selected: the stored identifier ("" for the system default).
    QString selection() const;
    // The user picked an entry.
    void choose(const QString &id);

signals:
    void entriesChanged(); // also when the list starts following the server
    void selectionChanged();

private:
    bool loadDevices(); // whether the entries (or why there are none) changed

    PreferencesStore &m_preferences;
    MicrophoneService &m_microphones;
    QList<Entry> m_devices;
    bool m_serverAnswers = true;
    bool m_listPending = false;
    std::vector<AudioDevice> m_devicesBeforeSilence; // while the server does not answer
    std::unique_ptr<DeviceWatch> m_watch;
};
