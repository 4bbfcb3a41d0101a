/*
 * Grabs one chord on the root window and turns matching presses into pressed signals. grab,
 * release, suspend and resume keep the chord, the last outcome and the suspended flag. grabKeys
 * turns the chord into keycodes and modifier bits through X11KeyMapping and records exactly what
 * it grabbed, so ungrabKeys can undo that. The native event filter, added in the constructor and
 * removed in the destructor, watches presses, releases and mapping changes. Its signals are
 * queued, so they run from the event loop after the filter returns.
 */
#include "platform/linux/X11GlobalShortcut.h"

#include "common/Log.h"
#include "platform/UnavailableGlobalShortcut.h"
#include "platform/linux/XcbSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>

std::unique_ptr<GlobalShortcut> GlobalShortcut::createSystem()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t *connection = x11 ? x11->connection() : nullptr)
        return std::make_unique<X11GlobalShortcut>(connection);
    // Without Qt's X connection the object handed back grabs nothing, and the failure is logged
    // here.
    Log::hotkey().error("no X11 display (platform %1) — global shortcuts cannot be grabbed",
                        Log::pub(QGuiApplication::platformName()));
    return std::make_unique<UnavailableGlobalShortcut>();
}

X11GlobalShortcut::X11GlobalShortcut(xcb_connection_t *connection, QObject *parent)
    : GlobalShortcut(parent), m_connection(connection),
      m_root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalShortcut::~X11GlobalShortcut()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // It ungrabs on the connection, which the header requires to outlive this object.
    ungrabKeys();
}

GlobalShortcut::GrabOutcome X11GlobalShortcut::grab(const std::optional<KeyChord> &chord)
{
    // The old chord is released first, so a failed grab leaves nothing of the previous chord
    // grabbed.
    ungrabKeys();
    m_suspended = false;
    m_chord = chord;
    m_outcome = grabKeys();
    return m_outcome;
}

void X11GlobalShortcut::release()
{
    ungrabKeys();
    m_suspended = false;
    m_chord.reset();
    m_outcome = GrabOutcome::nothingToGrab;
}

void X11GlobalShortcut::suspend()
{
    // The chord and outcome stay, so resume can grab the same chord again.
    ungrabKeys();
    m_suspended = true;
}

GlobalShortcut::GrabOutcome X11GlobalShortcut::resume()
{
    // Not suspended: the grabs are left as they are and the last outcome is returned.
    if (!m_suspended)
        return m_outcome;
    m_suspended = false;
    m_outcome = grabKeys();
    return m_outcome;
}

GlobalShortcut::GrabOutcome X11GlobalShortcut::grabKeys()
{
    if (!m_chord || !m_chord->isValid())
        return GrabOutcome::nothingToGrab;
    // The masks and keycodes are read anew on each grab, so a regrab after a keymap change uses
    // the new mapping.
    const X11KeyMapping::ModifierMasks masks = X11KeyMapping::readModifierMasks(m_connection);
    const std::vector<xcb_keycode_t> codes =
        X11KeyMapping::keycodesFor(m_connection, X11KeyMapping::keysymFor(m_chord->key()));
    if (codes.empty()) {
        Log::hotkey().error("no key of this keyboard gives %1", Log::pub(m_chord->toString()));
        return GrabOutcome::failed;
    }
    const uint16_t modifiers = X11KeyMapping::modifierBits(m_chord->modifiers(), masks);
    const std::vector<uint16_t> locks = X11KeyMapping::lockCombinations(masks);

    // All checked requests are sent before any is checked, so one wait covers them all. For
    // example, with one keycode, Num Lock on Mod2 and no Scroll Lock, this sends four grabs:
    // plain, Lock, Mod2 and Lock|Mod2.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t code : codes) {
        for (uint16_t lock : locks) {
            cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root, uint16_t(modifiers | lock), code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    uint8_t firstError = 0;
    // Every cookie is checked even after an error, so each error is collected; only the first code
    // is kept.
    for (xcb_void_cookie_t cookie : cookies) {
        if (Xcb::Reply<xcb_generic_error_t> error{xcb_request_check(m_connection, cookie)}; error && !firstError)
            firstError = error->error_code;
    }

    // Recorded even when a grab failed, so the ungrabKeys below releases every combination that
    // was asked for.
    m_keycodes = codes;
    m_modifiers = modifiers;
    m_lockCombinations = locks;
    m_lockBits = 0;
    for (uint16_t lock : locks)
        m_lockBits |= lock;
    m_held = false;
    if (firstError == 0)
        return GrabOutcome::grabbed;

    // All or nothing: the combinations this client did get go back (an ungrab never touches
    // another client's grab).
    ungrabKeys();
    // BadAccess means another client holds the chord; it is reported as taken and not logged.
    if (firstError == XCB_ACCESS)
        return GrabOutcome::taken;
    Log::hotkey().error("grabbing %1 failed with X error %2", Log::pub(m_chord->toString()), Log::pub(int(firstError)));
    return GrabOutcome::failed;
}

void X11GlobalShortcut::ungrabKeys()
{
    // Empty keycodes mean nothing is grabbed, which also makes a second call do nothing.
    if (m_keycodes.empty())
        return;
    for (xcb_keycode_t code : m_keycodes) {
        for (uint16_t lock : m_lockCombinations)
            xcb_ungrab_key(m_connection, code, m_root, uint16_t(m_modifiers | lock));
    }
    // Ungrab requests are unchecked and have no reply, so the flush sends them now.
    xcb_flush(m_connection);
    m_keycodes.clear();
    m_held = false;
}

bool X11GlobalShortcut::matches(xcb_keycode_t code, uint16_t state) const
{
    // Pointer buttons held and the lock modifiers do not count.
    const uint16_t modifiers = state & 0xff & ~m_lockBits;
    return modifiers == m_modifiers && std::find(m_keycodes.begin(), m_keycodes.end(), code) != m_keycodes.end();
}

bool X11GlobalShortcut::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Nothing is filtered while nothing is grabbed.
    if (eventType != "xcb_generic_event_t" || m_keycodes.empty())
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The high bit only marks an event sent by another client, so such events are handled like
    // real ones.
    switch (event->response_type & ~0x80) {
    case XCB_KEY_PRESS: {
        const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
        // Presses for other windows, or with other modifiers, pass on to Qt untouched.
        if (press->event != m_root || !matches(press->detail, press->state))
            return false;
        // A repeat: the key stayed down (detectable auto-repeat sends no release; the classic
        // kind sends a release with the same time stamp as the next press). A release that went
        // to another client's keyboard grab is never seen, so "held" lapses after a second.
        const bool repeat = (m_held && press->time - m_pressTime < kRepeatWindowMs) || press->time == m_releaseTime;
        m_held = true;
        m_pressTime = press->time;
        if (!repeat) {
            // From the event loop, not from inside Qt's event dispatch.
            QMetaObject::invokeMethod(this, [this] { emit pressed(); }, Qt::QueuedConnection);
        }
        // Returning true keeps Qt from delivering the grabbed press.
        return true;
    }
    case XCB_KEY_RELEASE: {
        // Seen for any of this application's windows too: the key may come up over one of them.
        const auto *release = reinterpret_cast<const xcb_key_release_event_t *>(event);
        // Any keycode of the chord counts, whatever modifiers are down at release.
        if (std::find(m_keycodes.begin(), m_keycodes.end(), release->detail) == m_keycodes.end())
            return false;
        m_held = false;
        m_releaseTime = release->time;
        // The release is consumed only on the root; over this application's windows Qt still gets
        // it.
        return release->event == m_root;
    }
    case XCB_MAPPING_NOTIFY: {
        // Another keymap: the chord may sit on other keycodes or modifier bits now.
        const auto *mapping = reinterpret_cast<const xcb_mapping_notify_event_t *>(event);
        // A pointer mapping change moves no keys; keyboard and modifier mapping changes can.
        if (mapping->request != XCB_MAPPING_POINTER && !m_suspended && m_chord) {
            // The regrab is queued, so it runs after the filter returns. The lambda checks the
            // state again because grab, release or suspend may run before it.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Only a chord that was grabbed is grabbed again, and outcomeChanged fires
                    // only when the new grab does not succeed.
                    if (m_suspended || m_outcome != GrabOutcome::grabbed)
                        return;
                    ungrabKeys();
                    m_outcome = grabKeys();
                    if (m_outcome != GrabOutcome::grabbed)
                        emit outcomeChanged(m_outcome);
                },
                Qt::QueuedConnection);
        }
        // Returning false lets Qt see the mapping change as well.
        return false;
    }
    default:
        return false;
    }
}
