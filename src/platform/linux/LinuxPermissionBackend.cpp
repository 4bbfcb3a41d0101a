#include "platform/linux/LinuxPermissionBackend.h"

#include "platform/linux/PulseMicrophoneProbe.h"
#include "platform/linux/PulseSourceMirror.h"
#include "platform/linux/SettingsPages.h"
#include "platform/linux/XcbSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>

namespace {
using Xcb::internAtom;
using Xcb::property;

using Xcb::owned;

bool isViewable(xcb_connection_t *c, xcb_window_t window)
{
    auto attributes = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}
} // namespace

LinuxPermissionBackend::LinuxPermissionBackend(std::chrono::milliseconds microphoneTimeout,
                                               std::chrono::milliseconds giveUpAfter, WatchedSources sources)
    : LinuxPermissionBackend(
          microphoneTimeout,
          [giveUpAfter] { return std::unique_ptr<MicrophoneQuestion>(PulseMicrophoneProbe::start(giveUpAfter)); },
          std::move(sources))
{
    m_watchOwnSources = !m_sources.generation;
}

LinuxPermissionBackend::LinuxPermissionBackend(std::chrono::milliseconds microphoneTimeout, AskMicrophone ask,
                                               WatchedSources sources, Clock now)
    : m_microphoneTimeout(microphoneTimeout), m_ask(std::move(ask)), m_sources(std::move(sources)), m_now(std::move(now))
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

void LinuxPermissionBackend::askAhead(std::uint64_t sources)
{
    m_openAskedAt = m_now();
    m_openSources = sources;
    m_open = m_ask();
    watchSources();
}

std::uint64_t LinuxPermissionBackend::sourcesNow()
{
    if (m_sources.generation)
        return m_sources.generation();
    return m_ownSources ? m_ownSources->sourcesGeneration() : 0;
}

std::optional<PermissionBackend::MicrophoneAuthorization>
LinuxPermissionBackend::listedSince(std::uint64_t since, std::chrono::steady_clock::time_point until)
{
    if (m_sources.listed)
        return m_sources.listed(since, until);
    return m_ownSources ? m_ownSources->listedSince(since, until) : std::nullopt;
}

std::optional<PermissionBackend::MicrophoneAuthorization>
LinuxPermissionBackend::followChange(std::uint64_t sources, std::chrono::steady_clock::time_point now)
{
    if (!m_sources.listed && !m_ownSources)
        return std::nullopt;
    const std::optional<MicrophoneAuthorization> listed = listedSince(sources, now + m_microphoneTimeout);
    // The question asked ahead is about the sources now; until its answer comes, the listing stands.
    askAhead(sources);
    if (listed && *listed != MicrophoneAuthorization::notAnswering)
        m_standing = *listed;
    return listed.value_or(MicrophoneAuthorization::notAnswering);
}

void LinuxPermissionBackend::watchSources()
{
    // The watch's first list is no change of the sources: an answer asked about before it is
    // taken as about that list.
    if (m_watchOwnSources && !m_ownSources)
        m_ownSources = PulseSourceMirror::start();
}

PermissionBackend::MicrophoneAuthorization LinuxPermissionBackend::microphoneAuthorization(MicrophoneCheck check)
{
    using State = MicrophoneQuestion::State;
    const auto now = m_now();
    // Read before any question is asked: an answer comes after it, and so knows at least these sources.
    const std::uint64_t sources = sourcesNow();
    if (check == MicrophoneCheck::duringRecording) {
        // The recording's stream tells a server that goes away; only a refusal matters here, and
        // the device watch's connection tells it without one of its own every time.
        if (const std::optional<MicrophoneAuthorization> listed = listedSince(0, now))
            return *listed;
        check = MicrophoneCheck::poll;
    }
    if (m_open) {
        const bool sameSources = m_openSources == sources;
        switch (m_open->wait({})) {
        case State::asking:
            // A question asked ahead of a slow server: the answer before it still holds for the
            // same sources, until the server takes too long to count as slow.
            if (m_standing && sameSources && now - m_openAskedAt <= SoundServerTimeLimit::slowAnswer)
                return *m_standing;
            if (!sameSources) {
                if (const std::optional<MicrophoneAuthorization> followed = followChange(sources, now))
                    return *followed;
            }
            return MicrophoneAuthorization::notAnswering; // the server still says nothing
        case State::answered: {
            const std::unique_ptr<MicrophoneQuestion> answered = std::move(m_open);
            m_standing.reset();
            if (!sameSources) {
                // A microphone came or went since it was asked: the device watch's listing decides,
                // or, without one, the check asks anew and waits.
                if (const std::optional<MicrophoneAuthorization> followed = followChange(sources, now))
                    return *followed;
                break;
            }
            // A late answer is an answer. A server that was slow to give it may be slow again: the
            // next question is asked now, so that the next check takes its answer without a wait.
            if (answered->answeredAt() - m_openAskedAt > m_microphoneTimeout) {
                m_standing = answered->answer();
                askAhead(sources);
            }
            return answered->answer();
        }
        case State::gaveUp:
            m_open.reset();
            m_standing.reset();
            if (check == MicrophoneCheck::poll) {
                // The server has been stuck all along: a poll asks anew for a later poll to take,
                // and does not hold up its thread on the server.
                askAhead(sources);
                return m_open ? MicrophoneAuthorization::notAnswering : MicrophoneAuthorization::unavailable;
            }
            break; // the server may answer again by now: ask it anew, and wait
        }
    }
    std::unique_ptr<MicrophoneQuestion> question = m_ask();
    if (!question)
        return MicrophoneAuthorization::unavailable;
    if (question->wait(now + m_microphoneTimeout) == State::answered)
        return question->answer();
    m_open = std::move(question);
    m_openAskedAt = now;
    m_openSources = sources;
    m_standing.reset(); // nothing answered stands behind this question
    watchSources();
    return MicrophoneAuthorization::notAnswering;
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
