#pragma once

#include "platform/input/KeyChord.h"

#include <xcb/xcb.h>

#include <vector>

// Another X client, as a program that uses the chord would be: its own connection to the display
// that grabs a chord on the root window (with every lock combination) and holds it while it lives.
class OtherClientKeyGrab
{
public:
    explicit OtherClientKeyGrab(const KeyChord &chord);
    ~OtherClientKeyGrab();
    OtherClientKeyGrab(const OtherClientKeyGrab &) = delete;
    OtherClientKeyGrab &operator=(const OtherClientKeyGrab &) = delete;

    // Every combination was granted to this client.
    bool holds() const { return m_holds; }
    // Lets the chord go as the program would when it quits, and returns once the display has
    // done so (a closed connection is only noticed by the display some time later).
    void release();
    // Whether a press of the chord reached this client (the display gave it the key) since the last
    // one this said, waited for.
    bool receivesPress(int timeoutMs = 10000);

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    bool m_holds = false;
    int m_presses = 0;
};
