/*
 * Turns a Qt key and modifiers into X keysyms, keycodes and modifier bits, reading the server's
 * keyboard and modifier mappings. Each public call that needs the keymap asks the server itself,
 * so its answer follows the mapping at that moment. maskHolding finds which of the eight modifier
 * rows holds given keycodes, and keycodes collects every keycode that gives any of given keysyms.
 */
#include "platform/linux/X11KeyMapping.h"

#include "platform/linux/XcbSupport.h"

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <array>
#include <memory>

namespace X11KeyMapping {
namespace {
struct KeysymFree
{
    void operator()(xcb_key_symbols_t *symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeysymFree>;

struct NamedKey
{
    Qt::Key key;
    xcb_keysym_t keysym;
};

// Keys outside the letter, Latin-1 and function-key ranges; keysymFor searches it in order.
constexpr std::array<NamedKey, 28> kNamedKeys{{
    {Qt::Key_Escape, XK_Escape},     {Qt::Key_Tab, XK_Tab},           {Qt::Key_Backtab, XK_ISO_Left_Tab},
    {Qt::Key_Backspace, XK_BackSpace}, {Qt::Key_Return, XK_Return},   {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Insert, XK_Insert},     {Qt::Key_Delete, XK_Delete},     {Qt::Key_Pause, XK_Pause},
    {Qt::Key_Print, XK_Print},       {Qt::Key_SysReq, XK_Sys_Req},    {Qt::Key_Clear, XK_Clear},
    {Qt::Key_Home, XK_Home},         {Qt::Key_End, XK_End},           {Qt::Key_Left, XK_Left},
    {Qt::Key_Up, XK_Up},             {Qt::Key_Right, XK_Right},       {Qt::Key_Down, XK_Down},
    {Qt::Key_PageUp, XK_Prior},      {Qt::Key_PageDown, XK_Next},     {Qt::Key_Menu, XK_Menu},
    {Qt::Key_Help, XK_Help},         {Qt::Key_Space, XK_space},       {Qt::Key_Cancel, XK_Cancel},
    {Qt::Key_Execute, XK_Execute},   {Qt::Key_Select, XK_Select},     {Qt::Key_Find, XK_Find},
    {Qt::Key_Undo, XK_Undo},
}};

// The modifier bits (1 << index) whose keys include any of the keycodes; 0 when none does.
uint16_t maskHolding(const xcb_get_modifier_mapping_reply_t *mapping, const std::vector<xcb_keycode_t> &codes)
{
    // The reply holds eight rows of keycodes_per_modifier entries: Shift, Lock, Control, then Mod1
    // to Mod5. For example, with two per modifier, row 3 (Mod1) is entries 6 and 7, and a match
    // there gives 1 << 3 = 0x08.
    const xcb_keycode_t *map = xcb_get_modifier_mapping_keycodes(mapping);
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = map[modifier * perModifier + i];
            // Zero marks an empty slot; the first row holding any of the keycodes wins.
            if (code != 0 && std::find(codes.begin(), codes.end(), code) != codes.end())
                return uint16_t(1u << modifier);
        }
    }
    return 0;
}

std::vector<xcb_keycode_t> keycodes(xcb_key_symbols_t *symbols, std::initializer_list<xcb_keysym_t> keysyms)
{
    std::vector<xcb_keycode_t> codes;
    for (xcb_keysym_t keysym : keysyms) {
        // The table returns a list ended by XCB_NO_SYMBOL, or null; the unique_ptr frees it.
        std::unique_ptr<xcb_keycode_t, Xcb::FreeDeleter> found(xcb_key_symbols_get_keycode(symbols, keysym));
        for (const xcb_keycode_t *code = found.get(); code && *code != XCB_NO_SYMBOL; ++code)
            codes.push_back(*code);
    }
    return codes;
}
} // namespace

xcb_keysym_t keysymFor(Qt::Key key)
{
    // Qt's letter keys carry upper-case codes, while the keymap lists the lower-case symbol. For
    // example, Qt::Key_C gives XK_a + 2, which is XK_c.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t(XK_a + (key - Qt::Key_A)); // the key's own (lower-case) symbol
    // Letters were handled above, so only the other Latin-1 codes pass through unchanged here.
    if ((key >= 0x20 && key <= 0x7e) || (key >= 0xa0 && key <= 0xff))
        return xcb_keysym_t(key); // Latin-1: Qt and X share the codes
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return xcb_keysym_t(XK_F1 + (key - Qt::Key_F1));
    for (const NamedKey &named : kNamedKeys) {
        if (named.key == key)
            return named.keysym;
    }
    // keycodesFor turns 0 into no keycodes, which grabKeys reports as failed.
    return 0;
}

ModifierMasks readModifierMasks(xcb_connection_t *connection)
{
    ModifierMasks masks;
    KeySymbols symbols(xcb_key_symbols_alloc(connection));
    auto mapping = Xcb::owned(xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    // If either request fails, the defaults stand: Super on Mod4, Alt on Mod1 and no lock keys.
    if (!symbols || !mapping)
        return masks;
    // Super and Alt keep their defaults when no row holds their keys, whereas Num Lock and Scroll
    // Lock become 0.
    if (const uint16_t super = maskHolding(mapping.get(), keycodes(symbols.get(), {XK_Super_L, XK_Super_R})))
        masks.super = super;
    if (const uint16_t alt = maskHolding(mapping.get(), keycodes(symbols.get(), {XK_Alt_L, XK_Alt_R})))
        masks.alt = alt;
    masks.numLock = maskHolding(mapping.get(), keycodes(symbols.get(), {XK_Num_Lock}));
    masks.scrollLock = maskHolding(mapping.get(), keycodes(symbols.get(), {XK_Scroll_Lock}));
    return masks;
}

uint16_t modifierBits(Qt::KeyboardModifiers modifiers, const ModifierMasks &masks)
{
    uint16_t bits = 0;
    // Shift and Control have fixed bits; Alt and Meta take the bits the keymap gave them. Any
    // other Qt modifier adds nothing.
    if (modifiers.testFlag(Qt::ShiftModifier))
        bits |= XCB_MOD_MASK_SHIFT;
    if (modifiers.testFlag(Qt::ControlModifier))
        bits |= XCB_MOD_MASK_CONTROL;
    if (modifiers.testFlag(Qt::AltModifier))
        bits |= masks.alt;
    if (modifiers.testFlag(Qt::MetaModifier))
        bits |= masks.super;
    return bits;
}

std::vector<uint16_t> lockCombinations(const ModifierMasks &masks)
{
    // Caps Lock is always included; Num Lock and Scroll Lock join only when the keymap has them
    // and their bit is not already listed.
    std::vector<uint16_t> locks{uint16_t(XCB_MOD_MASK_LOCK)};
    for (uint16_t lock : {masks.numLock, masks.scrollLock}) {
        if (lock != 0 && std::find(locks.begin(), locks.end(), lock) == locks.end())
            locks.push_back(lock);
    }
    std::vector<uint16_t> combinations;
    // Each subset of the lock bits is one combination, and subset 0 comes first. For example, Caps
    // (0x02) and Num Lock on Mod2 (0x10) give 0, 0x02, 0x10 and 0x12.
    for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
        uint16_t bits = 0;
        for (size_t i = 0; i < locks.size(); ++i) {
            if (subset & (1u << i))
                bits |= locks[i];
        }
        // Guards against adding the same combination twice.
        if (std::find(combinations.begin(), combinations.end(), bits) == combinations.end())
            combinations.push_back(bits);
    }
    return combinations;
}

std::vector<xcb_keycode_t> keycodesFor(xcb_connection_t *connection, xcb_keysym_t keysym)
{
    // Zero is keysymFor's answer for a key with no keysym.
    if (keysym == 0)
        return {};
    KeySymbols symbols(xcb_key_symbols_alloc(connection));
    if (!symbols)
        return {};
    return keycodes(symbols.get(), {keysym});
}

} // namespace X11KeyMapping
