// The window list with a crowd of real windows managed by the desktop's window manager: every
// window's answers must land on that window, and the list keeps the stacking order.
// Run under scripts/headless-desktop.
#include "platform/linux/XcbSupport.h"
#include "platform/linux/gui/X11WindowList.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {
// The answers expected for one window, stored in `made` under its id and compared with the listing
// afterwards.
struct OwnWindow
{
    QString title;
    int width = 0, height = 0;
    bool mapped = true;
    bool legacyNameOnly = false; // WM_NAME only, no _NET_WM_NAME
    // Set only where i % 25 == 3, that is for i = 3, 28, 53, 78, 103 and 128: six windows, each
    // with 0x80000000 plus i as one 32-bit CARDINAL.
    std::optional<uint32_t> opacity;
};
} // namespace

TEST(X11WindowListTest, ACrowdOfWindowsIsListedEachWithItsOwnTitleSizeAndOpacity)
{
    Xcb::Connection connection(xcb_connect(nullptr, nullptr));
    xcb_connection_t *c = connection.get();
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto atoms = Xcb::internAtoms(c, {"_NET_WM_NAME", "UTF8_STRING", "_NET_WM_WINDOW_OPACITY"}, false);

    // 150 windows, so the list must cope with many more candidates than a typical desktop shows.
    constexpr int count = 150;
    std::map<xcb_window_t, OwnWindow> made;
    size_t mapped = 0;
    for (int i = 0; i < count; ++i) {
        OwnWindow own;
        own.title = QStringLiteral("crowd %1 ✓").arg(i);
        own.width = 200 + i;
        own.height = 100 + (i * 7) % 300;
        // Window 40 alone stays unmapped, so `mapped` ends at 149 and that window must not be
        // listed.
        own.mapped = i != 40;
        // Window 77 alone gets only WM_NAME, holding "legacy 77", so the list must fall back to
        // that name.
        own.legacyNameOnly = i == 77;
        if (i % 25 == 3)
            own.opacity = 0x80000000u + uint32_t(i);
        const xcb_window_t window = xcb_generate_id(c);
        // Each window's width is 200 + i, so every width is distinct. Its height is 100 + (i*7) %
        // 300; for example, i = 50 gives 250x150. Positions spread by (i*37) % 1000 and (i*53) %
        // 500.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t((i * 37) % 1000), int16_t((i * 53) % 500),
                          uint16_t(own.width), uint16_t(own.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        const QByteArray title = own.title.toUtf8();
        const QByteArray legacyTitle = QByteArray("legacy ") + QByteArray::number(i);
        if (own.legacyNameOnly)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                uint32_t(legacyTitle.size()), legacyTitle.constData());
        else
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms[0], atoms[1], 8, uint32_t(title.size()), title.constData());
        // WM_CLASS holds two NUL-terminated strings, instance then class. The list must report the
        // class part, "Crowd<i>", as ownerName.
        const QByteArray wmClass = QByteArray("crowd") + '\0' + QStringLiteral("Crowd%1").arg(i).toLatin1() + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(wmClass.size()),
                            wmClass.constData());
        if (own.opacity)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms[2], XCB_ATOM_CARDINAL, 32, 1, &*own.opacity);
        if (own.mapped) {
            xcb_map_window(c, window);
            ++mapped;
        }
        made.emplace(window, own);
    }
    // Sends every queued create, property and map request; without it the window manager might
    // never see the windows.
    xcb_flush(c);

    X11WindowList windows;
    std::vector<DesktopWindow> list;
    std::vector<const DesktopWindow *> ours;
    // Refreshes `list`, then keeps pointers into it for the test's own windows, in list order. A
    // new call replaces `list` and leaves the old pointers dangling, which is why `ours` is
    // rebuilt each time. Returns true once every mapped window has appeared.
    const auto collect = [&] {
        list = windows.onScreenWindows();
        ours.clear();
        for (const DesktopWindow &entry : list)
            if (made.count(entry.id))
                ours.push_back(&entry);
        return ours.size() >= mapped;
    };
    // Mapping and management happen asynchronously in the window manager, so the listing is polled
    // for up to 60 seconds.
    ASSERT_TRUE(QTest::qWaitFor(collect, 60000)) << "listed " << ours.size() << " of " << mapped;
    EXPECT_EQ(ours.size(), mapped) << "the unmapped window is no candidate";

    // Front-most first: the window manager's stacking list, read backwards.
    const QByteArray stackingBytes =
        Xcb::property(c, screen->root, Xcb::internAtom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    std::vector<xcb_window_t> frontFirst;
    // Steps back 4 bytes at a time from the last entry to offset 0. memcpy reads each id without
    // assuming the byte array is aligned.
    for (qsizetype at = stackingBytes.size() - qsizetype(sizeof(xcb_window_t)); at >= 0; at -= qsizetype(sizeof(xcb_window_t))) {
        xcb_window_t id = 0;
        std::memcpy(&id, stackingBytes.constData() + at, sizeof id);
        // The count check comes first so that made[id] never inserts a foreign window; the
        // unmapped window is skipped as well.
        if (made.count(id) && made[id].mapped)
            frontFirst.push_back(id);
    }
    ASSERT_EQ(frontFirst.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i]->id, frontFirst[i]) << "at " << i;
    // The window manager's decorations are the same for every window; the rest is each window's own.
    const QSizeF decoration = ours.front()->frame.size() - QSizeF(made[ours.front()->id].width, made[ours.front()->id].height);
    for (const DesktopWindow *entry : ours) {
        const OwnWindow &own = made[entry->id];
        // Recovers i from the title's second space-separated word ("crowd 12 ✓" gives 12) to
        // rebuild the expected legacy name and class.
        const int i = own.title.section(QLatin1Char(' '), 1, 1).toInt();
        SCOPED_TRACE(own.title.toStdString());
        EXPECT_EQ(entry->frame.size() - QSizeF(own.width, own.height), decoration);
        EXPECT_EQ(entry->name, own.legacyNameOnly ? QStringLiteral("legacy %1").arg(i) : own.title);
        EXPECT_EQ(entry->ownerName, QStringLiteral("Crowd%1").arg(i));
        if (own.opacity)
            EXPECT_DOUBLE_EQ(entry->opacity.value_or(-1), double(*own.opacity) / double(0xFFFFFFFFu));
        else
            EXPECT_FALSE(entry->opacity);
    }
    // Destroys all 150 windows, the unmapped one included.
    for (const auto &[id, own] : made)
        xcb_destroy_window(c, id);
    xcb_flush(c);
}
