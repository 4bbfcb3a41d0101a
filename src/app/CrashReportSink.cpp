/*
 * Builds the sink that forwards to the application's crash-reporting functions.
 */
#include "app/CrashReportSink.h"

#include "app/CrashReporting.h"

CrashReportSink CrashReportSink::application()
{
    return {&CrashReporting::addBreadcrumb, &CrashReporting::capture};
}
