/*
 * Runs four optional launch callbacks once per process behind a file-level flag; application()
 * supplies the default set.
 */
#include "app/LaunchTasks.h"

#include "app/CrashReporting.h"
#include "pipeline/TemporaryFiles.h"

namespace {
// Touched only on the main thread.
bool didRunLaunchTasks = false;
} // namespace

LaunchTasks LaunchTasks::application()
{
    return {[] { CrashReporting::start(); },
            [] { CrashReporting::addBreadcrumb(BreadcrumbCategory::appLifecycle, BreadcrumbLevel::info, "app launched"); },
            {},
            [] { TemporaryFiles::sweep(); }};
}

bool LaunchTasks::runOncePerProcess(const LaunchTasks &tasks)
{
    if (didRunLaunchTasks)
        return false;
    // The flag is set before any task runs, so a task that builds the application again gets false
    // here instead of repeating the work.
    didRunLaunchTasks = true;
    for (const auto &task : {tasks.startCrashReporting, tasks.addLaunchBreadcrumb, tasks.registerHotKey, tasks.sweepTemporaryFiles}) {
        // Empty slots are skipped, such as registerHotKey in application().
        if (task)
            task();
    }
    return true;
}

bool LaunchTasks::didRun()
{
    return didRunLaunchTasks;
}

void LaunchTasks::resetForTesting()
{
    didRunLaunchTasks = false;
}
