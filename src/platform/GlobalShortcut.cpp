/*
 * Turns a grab outcome into the fixed name used in logs and tests.
 */
#include "platform/GlobalShortcut.h"

QString grabOutcomeName(GlobalShortcut::GrabOutcome outcome)
{
    switch (outcome) {
    case GlobalShortcut::GrabOutcome::grabbed: return QStringLiteral("grabbed");
    case GlobalShortcut::GrabOutcome::taken: return QStringLiteral("taken");
    case GlobalShortcut::GrabOutcome::failed: return QStringLiteral("failed");
    case GlobalShortcut::GrabOutcome::nothingToGrab: return QStringLiteral("nothingToGrab");
    }
    // An out-of-range enum value gives an empty string.
    return {};
}
