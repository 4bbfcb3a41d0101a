#include "platform/GlobalShortcut.h"
#include "platform/UnavailableGlobalShortcut.h"

std::unique_ptr<GlobalShortcut> GlobalShortcut::createSystem()
{
    return std::make_unique<UnavailableGlobalShortcut>();
}
