#include "platform/linux/LinuxPermissionBackend.h"

#include "platform/linux/SettingsPages.h"
#include "platform/linux/XcbSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {
using Xcb::internAtom;
using Xcb::property;

using Xcb::owned;

// What a connection that failed says about the microphone: a refusal of this process, or no
// server to ask.
PermissionBackend::MicrophoneAuthorization failedConnection(pa_context *context)
{
    const int error = context ? pa_context_errno(context) : PA_ERR_CONNECTIONREFUSED;
    return error == PA_ERR_ACCESS || error == PA_ERR_AUTHKEY ? PermissionBackend::MicrophoneAuthorization::denied
                                                             : PermissionBackend::MicrophoneAuthorization::unavailable;
}

bool isViewable(xcb_connection_t *c, xcb_window_t window)
{
    auto attributes = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}
} // namespace

LinuxPermissionBackend::LinuxPermissionBackend(std::chrono::milliseconds microphoneTimeout)
    : m_microphoneTimeout(microphoneTimeout)
{
}

LinuxPermissionBackend::~LinuxPermissionBackend()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_connection_t *LinuxPermissionBackend::connection()
{
    if (m_connection && xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
    if (!m_connection) {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return nullptr;
        }
        m_connection = c;
    }
    return m_connection;
}

bool LinuxPermissionBackend::screenCapturePreflight()
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return false;
    xcb_generic_error_t *error = nullptr;
    auto image = owned(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, 1, 1, ~0u), &error));
    std::free(error);
    return image != nullptr && xcb_get_image_data_length(image.get()) > 0;
}

void LinuxPermissionBackend::requestScreenCapture()
{
    // X11 has nothing to ask: capture works or it does not.
}

bool LinuxPermissionBackend::canSeeOtherWindows()
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return false;
    const xcb_atom_t clientList = internAtom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t pidAtom = internAtom(c, "_NET_WM_PID");
    const xcb_atom_t netName = internAtom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");

    const QByteArray list = property(c, screen->root, clientList, XCB_ATOM_WINDOW);
    const auto *windows = reinterpret_cast<const xcb_window_t *>(list.constData());
    const qsizetype count = list.size() / qsizetype(sizeof(xcb_window_t));
    const pid_t self = getpid();
    for (qsizetype i = 0; i < count; ++i) {
        const xcb_window_t window = windows[i];
        const QByteArray pid = property(c, window, pidAtom, XCB_ATOM_CARDINAL);
        if (pid.size() < qsizetype(sizeof(uint32_t)))
            continue;
        if (*reinterpret_cast<const uint32_t *>(pid.constData()) == uint32_t(self))
            continue;
        QByteArray name = property(c, window, netName, utf8);
        if (name.isEmpty())
            name = property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        if (!name.isEmpty() && isViewable(c, window))
            return true;
    }
    return false;
}

PermissionBackend::MicrophoneAuthorization LinuxPermissionBackend::microphoneAuthorization()
{
    // A private main loop run here with a deadline: a server that never answers costs at most
    // the timeout. No autospawn: asking must not start a sound server.
    std::unique_ptr<pa_mainloop, decltype(&pa_mainloop_free)> loop(pa_mainloop_new(), &pa_mainloop_free);
    if (!loop)
        return MicrophoneAuthorization::unavailable;
    std::unique_ptr<pa_context, decltype(&pa_context_unref)> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Lumko"), &pa_context_unref);
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return failedConnection(context.get());

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + m_microphoneTimeout;
    // Runs the loop until `done` holds; false when the deadline passed or the loop failed first.
    const auto runUntil = [&](const std::function<bool()> &done) {
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            if (pa_mainloop_prepare(loop.get(), int(left.count())) < 0 || pa_mainloop_poll(loop.get()) < 0
                || pa_mainloop_dispatch(loop.get()) < 0)
                return false;
        }
        return true;
    };
    const bool ready = runUntil([&] {
        const pa_context_state_t state = pa_context_get_state(context.get());
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    }) && pa_context_get_state(context.get()) == PA_CONTEXT_READY;

    // A server without any input has no microphone to give: the monitors of its outputs do not count.
    struct SourceCount
    {
        int inputs = 0;
        bool finished = false;
    } sources;
    bool listed = false;
    if (ready) {
        pa_operation *operation = pa_context_get_source_info_list(
            context.get(),
            [](pa_context *, const pa_source_info *info, int eol, void *userdata) {
                auto *count = static_cast<SourceCount *>(userdata);
                if (eol != 0) {
                    count->finished = true;
                    return;
                }
                if (info && info->monitor_of_sink == PA_INVALID_INDEX)
                    ++count->inputs;
            },
            &sources);
        if (operation) {
            listed = runUntil([&] { return sources.finished; });
            if (!listed)
                pa_operation_cancel(operation); // its callback must not run once `sources` is gone
            pa_operation_unref(operation);
        }
    }
    const pa_context_state_t state = pa_context_get_state(context.get());
    const MicrophoneAuthorization failure = failedConnection(context.get());
    pa_context_disconnect(context.get());
    // A server that accepted and listed an input grants, one without an input has none to give, and
    // a failed connection is a refusal or no server at all. A server that did not answer in time
    // is no server either: nothing was refused.
    if (ready && listed)
        return sources.inputs > 0 ? MicrophoneAuthorization::authorized : MicrophoneAuthorization::unavailable;
    if (!PA_CONTEXT_IS_GOOD(state))
        return failure;
    return MicrophoneAuthorization::unavailable;
}

void LinuxPermissionBackend::requestMicrophone(std::function<void()> done)
{
    // Nothing to ask; the caller reads the answer back. Answer later, as a prompt would.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(done), Qt::QueuedConnection);
}

bool LinuxPermissionBackend::accessibilityTrusted()
{
    return m_hotKeyGrabbed.load();
}

void LinuxPermissionBackend::setHotKeyGrabbed(bool grabbed)
{
    m_hotKeyGrabbed.store(grabbed);
}

namespace {
std::optional<SettingsCommand> settingsCommand(PermissionBackend::Permission permission)
{
    return SettingsPages::commandFor(permission, SettingsPages::currentDesktops(), [](const QString &program) {
        return !QStandardPaths::findExecutable(program).isEmpty();
    });
}
} // namespace

bool LinuxPermissionBackend::hasSettingsPage(Permission permission)
{
    return settingsCommand(permission).has_value();
}

bool LinuxPermissionBackend::openSettingsPage(Permission permission)
{
    const std::optional<SettingsCommand> command = settingsCommand(permission);
    // An argument list, never a shell line.
    return command && QProcess::startDetached(command->program, command->arguments);
}
