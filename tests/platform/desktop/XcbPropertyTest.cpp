/*
 * Checks that Xcb::property returns a window property's raw bytes only when the requested type
 * matches. Three 32-bit CARDINALs must come back as exactly 12 bytes in the order they were set,
 * and an 8-bit STRING as its five bytes. A property of another type, or one never set, must read
 * as an empty array.
 */
#include "platform/linux/XcbSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// Interns the atom, creating it if it is new because only_if_exists is 0. The xcb reply is
// malloc'ed, so std::free releases it. A failed request yields XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}
} // namespace

TEST(XcbPropertyTest, ReadsExactlyTheBytesOfEachFormat)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);

    const xcb_atom_t cardinals = atom(c, "_LUMKO_TEST_CARDINALS");
    const xcb_atom_t text = atom(c, "_LUMKO_TEST_TEXT");
    const uint32_t values[] = {7, 0xdeadbeef, 42};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, cardinals, XCB_ATOM_CARDINAL, 32, 3, values);
    // A length of 5 leaves out the literal's terminating NUL, so the property holds exactly the
    // five letters compared below.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, text, XCB_ATOM_STRING, 8, 5, "hello");
    xcb_flush(c);

    const QByteArray numbers = Xcb::property(c, window, cardinals, XCB_ATOM_CARDINAL);
    // Three values at 4 bytes each make 12 bytes; any padding or extra length in the reply would
    // break this count.
    ASSERT_EQ(numbers.size(), qsizetype(sizeof(values))) << "a 32-bit property is 4 bytes per item, no more";
    EXPECT_EQ(std::memcmp(numbers.constData(), values, sizeof(values)), 0);
    EXPECT_EQ(Xcb::property(c, window, text, XCB_ATOM_STRING), QByteArray("hello"));
    // The text property exists but is typed STRING, so a CARDINAL read must come back empty rather
    // than as its bytes.
    EXPECT_TRUE(Xcb::property(c, window, text, XCB_ATOM_CARDINAL).isEmpty()) << "another type reads as absent";
    EXPECT_TRUE(Xcb::property(c, window, atom(c, "_LUMKO_TEST_ABSENT"), XCB_ATOM_CARDINAL).isEmpty());

    // The window goes before the connection does; the interned test atoms stay on the server
    // either way.
    xcb_destroy_window(c, window);
    xcb_disconnect(c);
}
