#pragma once

#include "platform/AppWindows.h"
#include "platform/CapturePlatform.h"
#include "platform/DesktopActiveWindow.h"
#include "platform/DesktopCompositing.h"
#include "platform/input/GlobalShortcut.h"
#include "platform/LoginItemService.h"
#include "platform/MovieMedia.h"
#include "platform/PermissionBackend.h"
#include "platform/SecretStore.h"
#include "platform/TrayColors.h"
#include "platform/WindowList.h"

#include <memory>

// Every system service the application runs over, assembled once at start-up (the program's
// main builds the Linux one) and handed down to whoever needs a part of it. Tests fill it with
// fakes. Move-only: the owned services go to the one object that uses them.
struct PlatformServices
{
    CapturePlatform capture;
    std::shared_ptr<MovieMedia> media;
    std::shared_ptr<SecretStore> secrets;
    std::unique_ptr<PermissionBackend> permissions;
    std::unique_ptr<AppWindows> windows;
    std::unique_ptr<LoginItemService> loginItems;
    // None: a desktop that always composites.
    std::shared_ptr<DesktopCompositing> compositing;
    // None: the keyboard stays where a window of ours leaves it.
    std::shared_ptr<DesktopActiveWindow> activeWindow;
    // None: the tray says nothing of its colours.
    TrayColors::ForegroundSource trayForeground;
    // Makes the desktop-wide key grab; none: no key can be grabbed.
    std::function<std::unique_ptr<GlobalShortcut>()> makeGlobalShortcut;
    // The window manager's windows, for picking a window to record.
    std::shared_ptr<WindowListService> windowList;
};
