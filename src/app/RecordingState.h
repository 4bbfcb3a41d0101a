#pragma once

#include "app/RecordingFailureReason.h"
#include "platform/KeyStore.h"

#include <QMetaType>
#include <QString>

#include <optional>

// The recording state machine's state. Only `failed` carries a payload: its reason and, for a
// keyring that failed while two key stores were there, the store it was (KeyStoreError).
class RecordingState
{
public:
    enum class Kind { failed, idle, recording, wrappingUp, autoStopped, processing, done };

    constexpr RecordingState() = default;
    static constexpr RecordingState failed(RecordingFailureReason reason, std::optional<KeyStore> keyStore = std::nullopt)
    {
        return RecordingState(Kind::failed, reason, keyStore);
    }
    static constexpr RecordingState idle() { return RecordingState(Kind::idle); }
    static constexpr RecordingState recording() { return RecordingState(Kind::recording); }
    static constexpr RecordingState wrappingUp() { return RecordingState(Kind::wrappingUp); }
    static constexpr RecordingState autoStopped() { return RecordingState(Kind::autoStopped); }
    static constexpr RecordingState processing() { return RecordingState(Kind::processing); }
    static constexpr RecordingState done() { return RecordingState(Kind::done); }

    constexpr Kind kind() const { return m_kind; }
    constexpr bool isFailed() const { return m_kind == Kind::failed; }
    // The failure reason; meaningful only when isFailed().
    constexpr RecordingFailureReason reason() const { return m_reason; }
    // The key store the failure named; meaningful only when isFailed().
    constexpr std::optional<KeyStore> keyStore() const { return m_keyStore; }
    // recording, wrappingUp or autoStopped.
    constexpr bool isRecordingActive() const
    {
        return m_kind == Kind::recording || m_kind == Kind::wrappingUp || m_kind == Kind::autoStopped;
    }

    // "idle", "processing", ...; a failed state prints as "failed(<reason name>)".
    QString name() const;

    constexpr bool operator==(const RecordingState &other) const
    {
        return m_kind == other.m_kind && (m_kind != Kind::failed || (m_reason == other.m_reason && m_keyStore == other.m_keyStore));
    }

private:
    constexpr explicit RecordingState(Kind kind, RecordingFailureReason reason = {}, std::optional<KeyStore> keyStore = std::nullopt)
        : m_kind(kind), m_reason(reason), m_keyStore(keyStore)
    {
    }

    Kind m_kind = Kind::idle;
    RecordingFailureReason m_reason = {};
    std::optional<KeyStore> m_keyStore;
};

Q_DECLARE_METATYPE(RecordingState)
