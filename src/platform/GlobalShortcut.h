#pragma once

#include "platform/KeyChord.h"

#include <QObject>

#include <memory>
#include <optional>

// One global keyboard shortcut of the desktop: a chord grabbed for the whole desktop, whichever
// window has the keyboard, reported by `pressed` once for every key-down of it. An object holds at
// most one chord at a time. Main thread only; `pressed` is emitted on the main thread, from the
// event loop (never from inside grab or resume).
class GlobalShortcut : public QObject
{
    Q_OBJECT
public:
    enum class GrabOutcome {
        grabbed,       // the chord is the desktop's now
        taken,         // another program holds the chord (X11 BadAccess); nothing is grabbed
        failed,        // no display to grab on, no such key on this keyboard, or another error
        nothingToGrab, // no chord (the user cleared it)
    };

    using QObject::QObject;
    ~GlobalShortcut() override = default;

    // The desktop's own: an X11 key grab on the application's display; on a session without X11
    // one whose every grab fails.
    static std::unique_ptr<GlobalShortcut> createSystem();

    // Releases the chord held so far (also ending a suspension), then grabs this one. No chord
    // gives nothingToGrab. All or nothing: a chord that cannot be grabbed completely is not held.
    virtual GrabOutcome grab(const std::optional<KeyChord> &chord) = 0;
    // Releases the chord and forgets it: chord() is none and outcome() nothingToGrab.
    virtual void release() = 0;

    // While a shortcut recorder reads keys the chord must reach it instead of firing: suspend
    // releases the grab but keeps the chord, resume grabs the kept chord again (also one that was
    // refused before) and says how that went. resume without a suspension changes nothing and
    // answers the current outcome.
    virtual void suspend() = 0;
    virtual GrabOutcome resume() = 0;
    virtual bool isSuspended() const = 0;

    // The chord last asked for by grab, whether or not the desktop gave it; none after release.
    virtual std::optional<KeyChord> chord() const = 0;
    // How the last grab went (nothingToGrab before any).
    virtual GrabOutcome outcome() const = 0;

signals:
    void pressed();
    // The grab changed by itself, outside grab/resume (a new keymap made it grab afresh).
    void outcomeChanged(GlobalShortcut::GrabOutcome outcome);
};

// A readable name of an outcome for logs and tests: "grabbed", "taken", "failed", "nothingToGrab".
QString grabOutcomeName(GlobalShortcut::GrabOutcome outcome);
