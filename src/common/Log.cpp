/*
 * Supplies the subsystem name and one Logger per area. Each accessor returns a function-local
 * static that is built on its first call and is the same object afterwards, so every line from one
 * area carries the same category string. The subsystem is worked out once and cached for the rest
 * of the run.
 */
#include "common/Log.h"

#include "BuildInfo.h"

#include <QCoreApplication>

const QString &Log::subsystem()
{
    // The bundle id of a running application, else the fixed app id; fixed after first use.
    static const QString value = [] {
        // If the organization domain is set only after the first call, the cached app id stays in
        // use.
        const QString domain = QCoreApplication::organizationDomain();
        return domain.isEmpty() ? QString::fromLatin1(BuildInfo::appId) : domain;
    }();
    return value;
}

// Each expansion defines one accessor whose static Logger is constructed on first use; a
// function-local static is initialised once even when several threads call it at the same time.
// Every use below passes the accessor's own name as the category.
#define LUMKO_LOGGER(function, name)                                                                               \
    Logger &Log::function()                                                                                        \
    {                                                                                                              \
        static Logger logger(QStringLiteral(name));                                                                \
        return logger;                                                                                             \
    }

LUMKO_LOGGER(hotkey, "hotkey")
LUMKO_LOGGER(onboarding, "onboarding")
LUMKO_LOGGER(state, "state")
LUMKO_LOGGER(capture, "capture")
LUMKO_LOGGER(processing, "processing")
LUMKO_LOGGER(transcription, "transcription")
LUMKO_LOGGER(promptGen, "promptGen")
LUMKO_LOGGER(cost, "cost")
LUMKO_LOGGER(cleanup, "cleanup")
LUMKO_LOGGER(permissions, "permissions")
LUMKO_LOGGER(history, "history")
LUMKO_LOGGER(launchAtLogin, "launchAtLogin")
LUMKO_LOGGER(ui, "ui")
LUMKO_LOGGER(crashReporting, "crashReporting")
LUMKO_LOGGER(defaults, "defaults")
