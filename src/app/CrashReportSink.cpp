#include "app/CrashReportSink.h"

CrashReportSink CrashReportSink::application()
{
    return {};
}
