#pragma once

#include "platform/GlobalShortcut.h"
#include "platform/linux/X11KeyMapping.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <vector>

// A global shortcut grabbed on the root window of Qt's own X connection: xcb_grab_key for the
// chord's keycodes with every combination of Caps Lock, Num Lock and Scroll Lock, so the chord
// fires whatever locks are on. Key presses arrive through Qt's native event filter on the main
// thread; an auto-repeat of a held chord does not fire again. Grabs are checked requests: BadAccess
// (another client holds the chord) is `taken`. A keymap change grabs the chord afresh.
class X11GlobalShortcut final : public GlobalShortcut, public QAbstractNativeEventFilter
{
public:
    // The connection must outlive this object (Qt's own connection does).
    explicit X11GlobalShortcut(xcb_connection_t *connection, QObject *parent = nullptr);
    ~X11GlobalShortcut() override;

    GrabOutcome grab(const std::optional<KeyChord> &chord) override;
    void release() override;
    void suspend() override;
    GrabOutcome resume() override;
    bool isSuspended() const override { return m_suspended; }
    std::optional<KeyChord> chord() const override { return m_chord; }
    GrabOutcome outcome() const override { return m_outcome; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    GrabOutcome grabKeys();
    void ungrabKeys();
    bool matches(xcb_keycode_t code, uint16_t state) const;

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    std::optional<KeyChord> m_chord;
    GrabOutcome m_outcome = GrabOutcome::nothingToGrab;
    bool m_suspended = false;

    // What is grabbed now (empty when nothing is).
    std::vector<xcb_keycode_t> m_keycodes;
    uint16_t m_modifiers = 0;
    std::vector<uint16_t> m_lockCombinations;
    uint16_t m_lockBits = 0;
    // The key of the chord is down: its auto-repeats are not presses.
    static constexpr xcb_timestamp_t kRepeatWindowMs = 1000;
    bool m_held = false;
    xcb_timestamp_t m_pressTime = 0;
    xcb_timestamp_t m_releaseTime = 0;
};
