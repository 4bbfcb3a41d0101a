#pragma once

#include "platform/PermissionBackend.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// The sound server's sources as the device watch follows them on its one connection, for the
// microphone check: the number of their changes, and what its own listings say, as an answer to
// the check would.
struct WatchedSources
{
    using Answer = PermissionBackend::MicrophoneAuthorization;
    using Listed = std::function<std::optional<Answer>(std::uint64_t since, std::chrono::steady_clock::time_point until)>;

    // The number of the sources' list: it changes whenever they do, from the server's event on
    // (see PulseSourceMirror::sourcesGeneration). Never waits.
    std::function<std::uint64_t()> generation;
    // What the watch's latest listing asked since change `since` says: authorized with an input,
    // unavailable with none or without a server, denied when the server turned the watch away,
    // notAnswering while the server is silent. Waits until `until` for a listing under way; none
    // when no such listing is in by then. Empty: the watch cannot be asked.
    Listed listed;
};
