#pragma once

#include "platform/GlobalShortcut.h"

// The global shortcut of a session that has no way to grab keys (no X11 display): every grab of a
// chord fails, and it never fires.
class UnavailableGlobalShortcut final : public GlobalShortcut
{
public:
    using GlobalShortcut::GlobalShortcut;

    GrabOutcome grab(const std::optional<KeyChord> &chord) override
    {
        m_suspended = false;
        m_chord = chord;
        m_outcome = chord ? GrabOutcome::failed : GrabOutcome::nothingToGrab;
        return m_outcome;
    }
    void release() override
    {
        m_suspended = false;
        m_chord.reset();
        m_outcome = GrabOutcome::nothingToGrab;
    }
    void suspend() override { m_suspended = true; }
    GrabOutcome resume() override
    {
        if (m_suspended)
            return grab(m_chord);
        return m_outcome;
    }
    bool isSuspended() const override { return m_suspended; }
    std::optional<KeyChord> chord() const override { return m_chord; }
    GrabOutcome outcome() const override { return m_outcome; }

private:
    std::optional<KeyChord> m_chord;
    GrabOutcome m_outcome = GrabOutcome::nothingToGrab;
    bool m_suspended = false;
};
