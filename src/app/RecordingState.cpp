/*
 * Prints a RecordingState for logs. A failed state embeds its reason's case name, for example
 * "failed(diskFull)", and the key store is not printed.
 */
#include "app/RecordingState.h"

QString RecordingState::name() const
{
    switch (m_kind) {
    case Kind::failed: return QStringLiteral("failed(%1)").arg(FailureReason::name(m_reason));
    case Kind::idle: return QStringLiteral("idle");
    case Kind::recording: return QStringLiteral("recording");
    case Kind::wrappingUp: return QStringLiteral("wrappingUp");
    case Kind::autoStopped: return QStringLiteral("autoStopped");
    case Kind::processing: return QStringLiteral("processing");
    case Kind::done: return QStringLiteral("done");
    }
    // Reached only if m_kind holds a value outside Kind.
    return {};
}
