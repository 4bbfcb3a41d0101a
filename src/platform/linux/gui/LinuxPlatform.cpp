/*
 * Builds the Linux services. captureWith gives capture() and assemble() the same capture set-up;
 * they differ only in where the microphone service comes from. assemble hands one
 * PulseMicrophoneService to both capture and the permission backend. In a session SessionSupport
 * rejects, only the screen capture is replaced, after the normal set-up was built. keyStores puts
 * the two key stores behind one DesktopSecretStore.
 */
#include "platform/linux/gui/LinuxPlatform.h"

#include "common/Log.h"
#include "platform/MediaClock.h"
#include "platform/UnsupportedScreenCaptureService.h"
#include "platform/linux/DesktopSecretStore.h"
#include "platform/linux/FfmpegMovieMedia.h"
#include "platform/linux/FfmpegMovieWriter.h"
#include "platform/linux/KWalletSecretStore.h"
#include "platform/linux/KeyringRoad.h"
#include "platform/linux/LinuxPermissionBackend.h"
#include "platform/linux/PulseMicrophoneService.h"
#include "platform/linux/SecretServiceCopyProbe.h"
#include "platform/linux/SecretServiceStore.h"
#include "platform/linux/SessionSupport.h"
#include "platform/linux/SoundServerTimeLimit.h"
#include "platform/linux/X11ScreenCaptureService.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "platform/linux/gui/QtAppWindows.h"
#include "platform/linux/gui/QtScreenLayout.h"
#include "platform/linux/gui/X11ActiveWindow.h"
#include "platform/linux/gui/X11DesktopCompositing.h"
#include "platform/linux/gui/X11GlobalShortcut.h"
#include "platform/linux/gui/X11TrayColors.h"
#include "platform/linux/gui/X11WindowList.h"

#include <QStandardPaths>

namespace {
CapturePlatform captureWith(std::shared_ptr<MicrophoneService> microphones)
{
    CapturePlatform platform;
    // Screen capture learns the screens' names and geometry through a QtScreenLayout.
    platform.screens = std::make_shared<X11ScreenCaptureService>(std::make_shared<QtScreenLayout>());
    platform.microphones = std::move(microphones);
    // A factory, so each recording opens a writer of its own at the path it is given.
    platform.createMovieWriter = [](const QString &path) { return FfmpegMovieWriter::create(path); };
    // A function rather than a value, so the clock is read at each call.
    platform.clock = [] { return MediaClock::nowSeconds(); };
    return platform;
}

// The desktop's two key stores as one, noting in Lumko's config folder where a save that could
// not go to the desktop's own store went.
std::shared_ptr<SecretStore> keyStores(const QProcessEnvironment &environment)
{
    // The same KWalletSecretStore fills both slots of its Store. The Secret Service Store pairs
    // the store with a copy probe that uses the store's default timeout.
    const auto kwallet = std::make_shared<KWalletSecretStore>();
    DesktopSecretStore::Store secretService{std::make_shared<SecretServiceStore>(),
                                            std::make_shared<SecretServiceCopyProbe>(SecretServiceStore::defaultTimeout)};
    // Worked out once here, when the services are built.
    const QString lastSaveFile =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Lumko/key-store-of-last-save.json");
    // The first argument is whether the environment says the session is Plasma 5.
    return std::make_shared<DesktopSecretStore>(KeyringRoad::isPlasma5(environment), std::move(secretService),
                                                DesktopSecretStore::Store{kwallet, kwallet}, lastSaveFile);
}
} // namespace

namespace LinuxPlatform {

CapturePlatform capture()
{
    // This microphone service is not shared with anything else.
    return captureWith(std::make_shared<PulseMicrophoneService>());
}

PlatformServices assemble(const QProcessEnvironment &environment)
{
    PlatformServices services;
    // Kept in a variable so the same object reaches both capture and the permission backend.
    const auto microphones = std::make_shared<PulseMicrophoneService>();
    services.capture = captureWith(microphones);
    if (const std::optional<QString> reason = SessionSupport::unsupportedReason(environment)) {
        Log::capture().error("recording is off: %1", Log::pub(*reason));
        // Only screens is replaced; microphones, movie writer and clock stay as captureWith set
        // them.
        services.capture.screens = std::make_shared<UnsupportedScreenCaptureService>(*reason);
    }
    services.media = std::make_shared<FfmpegMovieMedia>();
    services.secrets = keyStores(environment);
    // The microphone check reads the microphones' own device watch: one connection watches the sources.
    services.permissions = std::make_unique<LinuxPermissionBackend>(
        SoundServerTimeLimit::answer, SoundServerTimeLimit::giveUp, PulseMicrophoneService::watchedBy(microphones));
    services.windows = std::make_unique<QtAppWindows>();
    services.loginItems = std::make_unique<XdgAutostartLoginItem>();
    services.compositing = std::make_shared<X11DesktopCompositing>();
    services.activeWindow = std::make_shared<X11ActiveWindow>();
    // A plain function rather than an object: the colour is asked for whenever it is needed.
    services.trayForeground = &X11TrayColors::foreground;
    services.makeGlobalShortcut = &X11GlobalShortcut::create;
    services.windowList = std::make_shared<X11WindowList>();
    return services;
}

} // namespace LinuxPlatform
