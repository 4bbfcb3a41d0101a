#pragma once

#include "platform/KeyChord.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

// How the X server's keyboard maps a KeyChord: the keycodes that give its key and the modifier
// bits of its modifiers, with the lock modifiers found in the server's modifier mapping (Num Lock
// and Scroll Lock sit on whichever ModN the keymap puts them; Super and Alt too).
namespace X11KeyMapping {

struct ModifierMasks
{
    uint16_t super = XCB_MOD_MASK_4;
    uint16_t alt = XCB_MOD_MASK_1;
    uint16_t numLock = 0;    // 0: no Num Lock in this keymap
    uint16_t scrollLock = 0; // 0: no Scroll Lock in this keymap
};

// The X keysym of a Qt key; 0 when there is none.
xcb_keysym_t keysymFor(Qt::Key key);

// The masks as the server maps them now.
ModifierMasks readModifierMasks(xcb_connection_t *connection);

// The modifier bits of a chord's modifiers.
uint16_t modifierBits(Qt::KeyboardModifiers modifiers, const ModifierMasks &masks);

// Every combination of Caps Lock, Num Lock and Scroll Lock (0 first), each once.
std::vector<uint16_t> lockCombinations(const ModifierMasks &masks);

// The keycodes that give the keysym; empty when no key of this keyboard does.
std::vector<xcb_keycode_t> keycodesFor(xcb_connection_t *connection, xcb_keysym_t keysym);

} // namespace X11KeyMapping
