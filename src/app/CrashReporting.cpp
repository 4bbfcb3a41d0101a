/*
 * Sets up the crash-report client once per process and filters everything it sends. The event and
 * breadcrumb hooks drop all output while the user-defaults switch is off. Otherwise they scrub
 * private text, cut free text to fixed grapheme lengths, and strip extra data, user info and
 * debug-image directories. capture() turns a RunError into an exception whose type names the error
 * variant and kind, and tags it only with allowed keys. The event hook stores the last sent
 * event's id behind a mutex that lastEventID() also takes. Tests can swap the defaults store and
 * reset the once-per-process flag.
 */
#include "app/CrashReporting.h"

#include "app/PrivateTextScrubber.h"

#include "BuildInfo.h"
#include "common/Log.h"
#include "common/Text.h"
#include "common/UserDefaults.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

namespace CrashReporting {
namespace {

// Limits count user-perceived characters: messages and breadcrumb texts 120, exception values 200,
// tag values 80.
constexpr qsizetype maxMessageLength = 120;
constexpr qsizetype maxExceptionValueLength = 200;
constexpr qsizetype maxTagValueLength = 80;
// A tag value longer than this, made only of letters, digits, underscores and hyphens, is treated
// as a token and kept out.
constexpr qsizetype maxPlainTokenLength = 31;
const QString enabledKey = QStringLiteral("crashReporting.isEnabled");
const QString secretKeyPrefix = QStringLiteral("sk-");
const QString ellipsis = QStringLiteral("\u2026");

// Set by the first start() call even when that call gives up; only resetForTesting clears it.
bool started = false;
// When non-null, isEnabled and setEnabled use this store instead of the standard defaults.
UserDefaults *testDefaults = nullptr;

// Holds the id of the last event the event hook let through.
struct LastEventBox
{
    std::mutex lock;
    std::optional<QString> id;
};

LastEventBox &lastEventBox()
{
    static LastEventBox box; // made once, thread-safely, on first use
    return box;
}

UserDefaults &defaults() { return testDefaults ? *testDefaults : UserDefaults::standard(); }

// Lengths count user-perceived characters, and a cut never splits one: the first `limit`
// characters when the text is longer, else none.
std::optional<QString> cutIfLonger(const QString &text, qsizetype limit)
{
    // With limit 120, a 121-character text gives its first 120 graphemes; a text of exactly 120
    // gives none, and callers then keep it unchanged.
    if (Text::graphemeCount(text) <= limit)
        return std::nullopt;
    return Text::graphemePrefix(text, limit);
}

bool looksLikeToken(const QString &value)
{
    // Short values never count as tokens whatever their characters; a 32-character run of letters
    // and digits does.
    if (Text::graphemeCount(value) <= maxPlainTokenLength)
        return false;
    // toUcs4 yields whole code points, so a surrogate pair is checked as one character; any space,
    // dot or other punctuation means the value is not a token.
    for (char32_t c : value.toUcs4()) {
        const bool allowed = QChar::isLetterOrNumber(c) || c == U'_' || c == U'-';
        if (!allowed)
            return false;
    }
    return true;
}

// Picks the name at the enum's underlying value, so names must follow the enum's declaration
// order; a value past the list shows as its number, e.g. "7", instead of indexing out of range.
template <typename Kind> QString kindName(Kind kind, std::initializer_list<const char *> names)
{
    const auto index = static_cast<size_t>(kind);
    return index < names.size() ? QString::fromLatin1(names.begin()[index]) : QString::number(index);
}

QString sessionKind(SessionError::Kind k)
{
    return kindName(k, {"writerFailedToStart", "audioInputSetupFailed", "noDisplaysAvailable", "noMicrophoneAvailable",
                        "alreadyStarted", "soundServerNotAnswering", "noSoundServer"});
}

QString processingKind(ProcessingError::Kind k)
{
    return kindName(k, {"workingDirectoryCreationFailed", "audioExportFailed", "frameEncodingFailed",
                        "manifestWriteFailed", "audioExportSetupFailed", "noVideoTrack", "emptyRecording"});
}

QString transcriptionKind(TranscriptionError::Kind k)
{
    return kindName(k, {"network", "server", "decodeFailure", "missingAPIKey", "auth", "rateLimited", "apiKeyUnreadable"});
}

QString generationKind(PromptGenerationError::Kind k)
{
    return kindName(k, {"network", "server", "decodeFailure", "missingAPIKey", "auth", "rateLimited", "emptyContent",
                        "apiKeyUnreadable"});
}

// Empty when the error wraps no underlying error.
QString describe(const std::optional<Error> &error) { return error ? error->description() : QString(); }

// Status and wrapped error of a service failure; the response body stays out.
template <typename ServiceError> QString serviceValue(const ServiceError &error)
{
    // Status 429 with a wrapped error gives "status 429; <description>"; status 0 is left out, and
    // with neither part the value is empty.
    QStringList parts;
    if (error.status != 0)
        parts << QStringLiteral("status %1").arg(error.status);
    if (error.underlying)
        parts << error.underlying->description();
    return parts.join(QStringLiteral("; "));
}

} // namespace

// The release parts come from the build info; the client's database goes in a crash-reports folder
// under the writable generic data location.
Configuration buildConfiguration()
{
    return {QString::fromUtf8(BuildInfo::crashReportEndpoint), QString::fromUtf8(BuildInfo::appId),
            QString::fromUtf8(BuildInfo::shortVersion), QString::fromUtf8(BuildInfo::buildNumber),
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Lumko/crash-reports")};
}

void start() { start(buildConfiguration()); }

void start(const Configuration &configuration)
{
    // Once per process, even when the steps below give up.
    if (started)
        return;
    started = true;

    // A blank endpoint disables reporting for this launch; started stays true, so later calls do
    // not try again.
    if (configuration.endpoint.trimmed().isEmpty()) {
        Log::crashReporting().notice("crash-report endpoint missing or empty in build configuration — crash reporting disabled for this launch");
        return;
    }
    const QUrl endpoint(configuration.endpoint.trimmed());
    if (!CrashReportClient::isAcceptableEndpoint(endpoint)) {
        Log::crashReporting().notice("crash-report endpoint is not an HTTPS URL — crash reporting disabled for this launch");
        return;
    }
    // Missing identifier, version or build number get fallbacks in releaseName.
    const QString release = releaseName(configuration.bundleIdentifier, configuration.shortVersion, configuration.bundleVersion);
    // No tracing and no default personal data; hangs, crashes and sessions are tracked, and events
    // and breadcrumbs pass through the two hooks below.
    CrashReportClient::start([&](CrashReportOptions &options) {
        options.endpoint = endpoint;
        options.release = release;
        options.environment = QStringLiteral("production");
        options.sendDefaultPii = false;
        options.tracesSampleRate = 0;
        options.enableAppHangTracking = true;
        options.enableCrashHandler = true;
        options.enableAutoSessionTracking = true;
        options.debug = false;
        options.beforeSend = eventHook;
        options.beforeBreadcrumb = breadcrumbHook;
        options.databasePath = configuration.databasePath;
    });
}

// Reflects only whether a client exists, not the user's enabled setting.
bool isActive() { return CrashReportClient::current() != nullptr; }

// Reporting stays on unless false has been stored.
bool isEnabled() { return defaults().boolValue(enabledKey).value_or(true); }

void setEnabled(bool enabled) { defaults().setValue(enabledKey, enabled); }

// There is no enabled check here; when reporting is off, breadcrumbHook, given to the client as
// beforeBreadcrumb, drops the breadcrumb.
void addBreadcrumb(BreadcrumbCategory category, BreadcrumbLevel level, const char *message)
{
    CrashReportClient *client = CrashReportClient::current();
    if (!client)
        return;
    CrashBreadcrumb breadcrumb;
    breadcrumb.category = categoryText(category);
    breadcrumb.level = level == BreadcrumbLevel::warning ? QStringLiteral("warning") : QStringLiteral("info");
    breadcrumb.message = QString::fromUtf8(message);
    breadcrumb.type = QStringLiteral("default");
    client->addBreadcrumb(std::move(breadcrumb));
}

void capture(const RunError &error, const QString &stage, const char *label, const QMap<QString, QString> &tags)
{
    // Checked before building the exception; eventHook checks the same switch again.
    if (!isEnabled())
        return;
    CrashReportClient *client = CrashReportClient::current();
    if (!client)
        return;
    const QString labelText = QString::fromUtf8(label);
    client->captureException(exceptionFor(error), [&](CrashScope &scope) { setTags(scope, stage, labelText, tags); });
}

// Stage and label are always set; each caller tag passes isAllowedTag or is dropped alone, without
// dropping the capture.
void setTags(CrashScope &scope, const QString &stage, const QString &label, const QMap<QString, QString> &tags)
{
    scope.setTag(QStringLiteral("stage"), stage);
    scope.setTag(QStringLiteral("label"), label);
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        if (isAllowedTag(it.key(), it.value()))
            scope.setTag(it.key(), it.value());
    }
}

bool isAllowedTag(const QString &key, const QString &value)
{
    static const QStringList allowedKeys{QStringLiteral("errorCode"), QStringLiteral("modelName"),
                                         QStringLiteral("networkReachable"), QStringLiteral("frameCount"),
                                         QStringLiteral("durationSecondsBucket")};
    // For example, errorCode "E42" passes; an unlisted key is dropped, and so is a value starting
    // with secretKeyPrefix, a 40-character alphanumeric value, or a value over 80 characters.
    return allowedKeys.contains(key) && !value.startsWith(secretKeyPrefix) && !looksLikeToken(value)
        && Text::graphemeCount(value) <= maxTagValueLength;
}

std::optional<QString> lastEventID()
{
    LastEventBox &box = lastEventBox();
    std::lock_guard guard(box.lock);
    return box.id;
}

QString categoryText(BreadcrumbCategory category)
{
    switch (category) {
    case BreadcrumbCategory::appLifecycle: return QStringLiteral("appLifecycle");
    case BreadcrumbCategory::stateMachine: return QStringLiteral("stateMachine");
    case BreadcrumbCategory::pipelineStage: return QStringLiteral("pipelineStage");
    case BreadcrumbCategory::permissionChange: return QStringLiteral("permissionChange");
    }
    // Reached only for an out-of-range value; its empty category is then rejected by
    // breadcrumbHook.
    return {};
}

QString releaseName(const QString &bundleIdentifier, const QString &shortVersion, const QString &bundleVersion)
{
    // An empty short version with build "12" gives "<identifier>@0.0.0+12".
    return (bundleIdentifier.isEmpty() ? QStringLiteral("com.lumko.app") : bundleIdentifier) + QLatin1Char('@')
        + (shortVersion.isEmpty() ? QStringLiteral("0.0.0") : shortVersion) + QLatin1Char('+')
        + (bundleVersion.isEmpty() ? QStringLiteral("0") : bundleVersion);
}

std::optional<CrashEvent> eventHook(CrashEvent event)
{
    // Returning nothing drops the event entirely.
    if (!isEnabled())
        return std::nullopt;
    // Free text is scrubbed before it is measured, so the cuts below apply to what is sent.
    if (event.message) {
        const QString scrubbed = scrubPrivateText(*event.message);
        // A cut message gets an ellipsis; breadcrumb messages below are cut without one.
        if (const auto cut = cutIfLonger(scrubbed, maxMessageLength))
            event.message = *cut + ellipsis;
        else
            event.message = scrubbed;
    }
    for (CrashException &exception : event.exceptions) {
        exception.value = scrubPrivateText(exception.value);
        if (const auto cut = cutIfLonger(exception.value, maxExceptionValueLength))
            exception.value = *cut + ellipsis;
    }
    // Extra data is cleared entirely, whatever it holds.
    event.extra.clear();
    for (CrashBreadcrumb &breadcrumb : event.breadcrumbs) {
        breadcrumb.data.clear();
        breadcrumb.message = scrubPrivateText(breadcrumb.message);
        if (const auto cut = cutIfLonger(breadcrumb.message, maxMessageLength))
            breadcrumb.message = *cut;
    }
    event.user.reset();
    // Only the file name of a debug image is kept, e.g. "/opt/app/lib/libfoo.so" becomes
    // "libfoo.so".
    for (CrashDebugImage &image : event.debugImages) {
        if (!image.codeFile.isEmpty())
            image.codeFile = QFileInfo(image.codeFile).fileName();
    }
    // Events with the empty id are not recorded, so lastEventID keeps the previous real id.
    if (event.eventID != CrashEvent::emptyID()) {
        LastEventBox &box = lastEventBox();
        std::lock_guard guard(box.lock);
        box.id = event.eventID;
    }
    return event;
}

std::optional<CrashBreadcrumb> breadcrumbHook(CrashBreadcrumb breadcrumb)
{
    if (!isEnabled())
        return std::nullopt;
    // Built once; a breadcrumb of any other category, such as one the client records itself, is
    // dropped.
    static const QStringList allowedCategories{categoryText(BreadcrumbCategory::appLifecycle),
                                               categoryText(BreadcrumbCategory::stateMachine),
                                               categoryText(BreadcrumbCategory::pipelineStage),
                                               categoryText(BreadcrumbCategory::permissionChange)};
    if (!allowedCategories.contains(breadcrumb.category))
        return std::nullopt;
    breadcrumb.data.clear();
    breadcrumb.message = scrubPrivateText(breadcrumb.message);
    if (const auto cut = cutIfLonger(breadcrumb.message, maxMessageLength))
        breadcrumb.message = *cut;
    return breadcrumb;
}

CrashException exceptionFor(const RunError &error)
{
    CrashException exception;
    // The type reads "<variant>.<kind>"; the value carries only a wrapped description, a status or
    // a frame index.
    if (const auto *plain = std::get_if<Error>(&error)) {
        exception.type = QStringLiteral("Error.") + plain->domain();
        exception.value = plain->description();
    } else if (const auto *session = std::get_if<SessionError>(&error)) {
        exception.type = QStringLiteral("SessionError.") + sessionKind(session->kind);
        exception.value = describe(session->underlying);
    } else if (const auto *processing = std::get_if<ProcessingError>(&error)) {
        exception.type = QStringLiteral("ProcessingError.") + processingKind(processing->kind);
        exception.value = describe(processing->underlying);
        // For frame encoding, the failing frame's index replaces the wrapped description.
        if (processing->kind == ProcessingError::Kind::frameEncodingFailed)
            exception.value = QStringLiteral("frame %1").arg(processing->index);
    } else if (const auto *transcription = std::get_if<TranscriptionError>(&error)) {
        exception.type = QStringLiteral("TranscriptionError.") + transcriptionKind(transcription->kind);
        exception.value = serviceValue(*transcription);
    } else if (const auto *generation = std::get_if<PromptGenerationError>(&error)) {
        exception.type = QStringLiteral("PromptGenerationError.") + generationKind(generation->kind);
        exception.value = serviceValue(*generation);
    }
    // Scrubbed here as well as in eventHook, so the value is clean even before the hook runs.
    exception.value = scrubPrivateText(exception.value);
    return exception;
}

void setUserDefaultsForTesting(UserDefaults *defaults) { testDefaults = defaults; }

// Lets start() configure again in tests; it also shuts the client down and forgets the last event
// id.
void resetForTesting()
{
    started = false;
    CrashReportClient::shutDownForTesting();
    LastEventBox &box = lastEventBox();
    std::lock_guard guard(box.lock);
    box.id.reset();
}

} // namespace CrashReporting
