#pragma once

#include "app/BreadcrumbCategory.h"
#include "pipeline/RunError.h"
#include "platform/CrashReportClient.h"

#include <QMap>
#include <QString>

#include <optional>

class UserDefaults;

// The application's crash reporting: starts the client once per launch, and passes every event and
// breadcrumb through hooks that drop everything while the user has turned reports off and strip
// what could identify the user or leak content (extras, user data, breadcrumb data, long texts,
// full paths, keys and tokens). Main thread.
namespace CrashReporting {

struct Configuration
{
    QString endpoint;          // empty: reporting off for this launch
    QString bundleIdentifier;  // these three make the release name
    QString shortVersion;
    QString bundleVersion;
    QString databasePath;      // folder for crash records waiting for the next launch
};

// The build's configuration: BuildInfo's endpoint and versions, records under the data folder.
Configuration buildConfiguration();

// Starts the client, at most once per process, with the build's configuration or the given one.
void start();
void start(const Configuration &configuration);

// Whether the client runs in this process: false in a build that names no usable endpoint, which
// sends nothing whatever the user chose.
bool isActive();

// The user default "crashReporting.isEnabled", read afresh: true unless it holds a Boolean false.
bool isEnabled();
// The settings switch: writes the same user default, so the next event already follows it.
void setEnabled(bool enabled);

// Leaves a breadcrumb (the hook decides whether it is kept). Ignored when the client never started.
void addBreadcrumb(BreadcrumbCategory category, BreadcrumbLevel level, const char *message);

// Reports an error with the tags "stage", "label" and the allowed ones of `tags`. Nothing while
// reports are turned off. The error is sent as its kind, codes and scrubbed details; response
// bodies are never sent.
void capture(const RunError &error, const QString &stage, const char *label, const QMap<QString, QString> &tags);

// Sets "stage", "label" and the tags that pass the filter on a scope.
void setTags(CrashScope &scope, const QString &stage, const QString &label, const QMap<QString, QString> &tags);

// Identifier of the last event that passed the event hook in this process (read under its lock).
std::optional<QString> lastEventID();

// The pieces the above are made of, public for tests.
QString categoryText(BreadcrumbCategory category);
QString releaseName(const QString &bundleIdentifier, const QString &shortVersion, const QString &bundleVersion);
std::optional<CrashEvent> eventHook(CrashEvent event);
std::optional<CrashBreadcrumb> breadcrumbHook(CrashBreadcrumb breadcrumb);
bool isAllowedTag(const QString &key, const QString &value);
CrashException exceptionFor(const RunError &error);

// Tests use their own user defaults (null: the standard ones) and may start more than once.
void setUserDefaultsForTesting(UserDefaults *defaults);
void resetForTesting();

} // namespace CrashReporting
