#pragma once

#include <functional>

// The work done once per process at launch, in this order: start crash reporting, leave the
// "app launched" breadcrumb, register the recording hot key's key-down action, clear what earlier
// runs left in the temporary folder. Guarded by a
// process-wide flag, so building the application a second time runs none of it again.
struct LaunchTasks
{
    std::function<void()> startCrashReporting;
    std::function<void()> addLaunchBreadcrumb;
    std::function<void()> registerHotKey;
    std::function<void()> sweepTemporaryFiles;

    // CrashReporting::start, the appLifecycle breadcrumb "app launched", TemporaryFiles::sweep
    // (the hot key's registration is the application's to fill in).
    static LaunchTasks application();

    // Runs the tasks unless tasks already ran in this process; true when they ran now.
    static bool runOncePerProcess(const LaunchTasks &tasks);
    static bool didRun();
    static void resetForTesting();
};
