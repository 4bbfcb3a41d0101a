#pragma once

#include "platform/GlobalShortcut.h"

#include <QList>

// A global shortcut in memory. The test says how the next grabs go (`answer`), presses the chord
// with press() and reads what was asked of it in `calls` ("grab Super+Shift+R", "release",
// "suspend", "resume"; "ungrab Super+Shift+R" whenever a grabbed chord is let go).
class FakeGlobalShortcut final : public GlobalShortcut
{
public:
    using GlobalShortcut::GlobalShortcut;

    // The outcome of the next grabs of a chord.
    GrabOutcome answer = GrabOutcome::grabbed;
    QStringList calls;

    GrabOutcome grab(const std::optional<KeyChord> &chord) override
    {
        if (m_outcome == GrabOutcome::grabbed && !m_suspended)
            calls << QStringLiteral("ungrab ") + m_chord->toString();
        calls << QStringLiteral("grab ") + (chord ? chord->toString() : QStringLiteral("none"));
        m_suspended = false;
        m_chord = chord;
        m_outcome = chord ? answer : GrabOutcome::nothingToGrab;
        return m_outcome;
    }
    void release() override
    {
        calls << QStringLiteral("release");
        if (m_outcome == GrabOutcome::grabbed && !m_suspended)
            calls << QStringLiteral("ungrab ") + m_chord->toString();
        m_suspended = false;
        m_chord.reset();
        m_outcome = GrabOutcome::nothingToGrab;
    }
    void suspend() override
    {
        calls << QStringLiteral("suspend");
        if (m_outcome == GrabOutcome::grabbed && !m_suspended)
            calls << QStringLiteral("ungrab ") + m_chord->toString();
        m_suspended = true;
    }
    GrabOutcome resume() override
    {
        calls << QStringLiteral("resume");
        if (!m_suspended)
            return m_outcome;
        m_suspended = false;
        m_outcome = m_chord ? answer : GrabOutcome::nothingToGrab;
        return m_outcome;
    }
    bool isSuspended() const override { return m_suspended; }
    std::optional<KeyChord> chord() const override { return m_chord; }
    GrabOutcome outcome() const override { return m_outcome; }

    // The desktop delivers a key-down of the chord: fires only while it is grabbed.
    bool press()
    {
        if (m_outcome != GrabOutcome::grabbed || m_suspended)
            return false;
        emit pressed();
        return true;
    }
    // The desktop takes the grab away by itself (another keymap, and the chord is held elsewhere).
    void loseGrab(GrabOutcome outcome)
    {
        m_outcome = outcome;
        emit outcomeChanged(outcome);
    }
    bool isGrabbed() const { return m_outcome == GrabOutcome::grabbed && !m_suspended; }

private:
    std::optional<KeyChord> m_chord;
    GrabOutcome m_outcome = GrabOutcome::nothingToGrab;
    bool m_suspended = false;
};
