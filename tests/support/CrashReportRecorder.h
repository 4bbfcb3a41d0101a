/*
 * Stands in for crash reporting in tests. sink() hands out a CrashReportSink whose two callbacks
 * capture `this` and append to this recorder's lists, so the recorder must outlive every use of
 * that sink.
 */
#pragma once

#include "app/CrashReportSink.h"

#include <QStringList>

#include <vector>

// Records the breadcrumbs and captures the application state hands to crash reporting.
struct CrashReportRecorder
{
    struct Capture
    {
        RunError error;
        QString stage;
        QString label;
        QMap<QString, QString> tags;
    };

    // "category/level/message", e.g. "stateMachine/info/recording started".
    QStringList breadcrumbs;
    std::vector<Capture> captures;

    CrashReportSink sink()
    {
        CrashReportSink s;
        s.addBreadcrumb = [this](BreadcrumbCategory category, BreadcrumbLevel level, const char *message) {
            // Indexed by the category's integer value, so the order of these names must follow
            // BreadcrumbCategory's.
            static const char *const categories[] = {"appLifecycle", "stateMachine", "pipelineStage",
                                                     "permissionChange"};
            breadcrumbs << QStringLiteral("%1/%2/%3")
                               .arg(QLatin1String(categories[int(category)]),
                                    level == BreadcrumbLevel::info ? QStringLiteral("info") : QStringLiteral("warning"),
                                    QString::fromUtf8(message));
        };
        s.capture = [this](const RunError &error, const QString &stage, const char *label,
                           const QMap<QString, QString> &tags) {
            // The label is copied into a QString, so the pointer need not outlive the call.
            captures.push_back({error, stage, QString::fromUtf8(label), tags});
        };
        return s;
    }
};
