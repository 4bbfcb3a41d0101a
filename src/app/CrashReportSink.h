#pragma once

#include "app/BreadcrumbCategory.h"
#include "pipeline/RunError.h"

#include <QMap>
#include <QString>

#include <functional>

// Where the application state leaves its breadcrumbs and crash captures: the crash reporting of
// the application, or a recorder in tests. The state passes only constant texts, the reason's
// name as tag, and errors already stripped of their details (see RunErrorText::forCrashReport).
struct CrashReportSink
{
    std::function<void(BreadcrumbCategory category, BreadcrumbLevel level, const char *message)> addBreadcrumb;
    std::function<void(const RunError &error, const QString &stage, const char *label,
                       const QMap<QString, QString> &tags)>
        capture;

    // CrashReporting::addBreadcrumb and CrashReporting::capture.
    static CrashReportSink application();
};
