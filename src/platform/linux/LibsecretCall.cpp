/*
 * Runs each libsecret call with a heap Caller as its callback data. The Caller holds a weak
 * pointer to a Landing; the callback stores the result there and queues Landing::done. run awaits
 * that signal until the deadline and cancels the call when nothing landed. Failed calls become
 * keyring errors, and only the vague ones ask the bus.
 */
#include "platform/linux/LibsecretCall.h"

#include "platform/linux/LibsecretErrorClassification.h"
#include "platform/linux/SecretServicePresenceProbe.h"

#include <QCoroSignal>
#include <QObject>
#include <QPointer>

#include <chrono>

namespace {
// Where an answer lands, announced on a later turn of the event loop.
class Landing : public QObject
{
    Q_OBJECT
public:
    // Set only by answered, which takes its own reference to the result.
    LibsecretCall::Owned<GAsyncResult> result;
Q_SIGNALS:
    void done();
};

// A call's user data. libsecret calls back exactly once, also after the caller stopped waiting
// (when its landing is gone) or cancelled the call.
struct Caller
{
    QPointer<Landing> landing;
};

LibsecretCall::CutShort &cutShortHook()
{
    static LibsecretCall::CutShort hook;
    return hook;
}

void answered(GObject *, GAsyncResult *result, gpointer data)
{
    // Deleted here in every case, since libsecret calls back exactly once for each call.
    const std::unique_ptr<Caller> caller(static_cast<Caller *>(data));
    Landing *landing = caller->landing.data();
    // run has already returned and destroyed the landing, so the late answer is dropped.
    if (!landing)
        return;
    landing->result.reset(G_ASYNC_RESULT(g_object_ref(result)));
    // Queued, so the awaiting coroutine resumes on a later loop turn and never inside libsecret's
    // callback.
    QMetaObject::invokeMethod(landing, &Landing::done, Qt::QueuedConnection);
}
} // namespace

QCoro::Task<LibsecretCall::Owned<GAsyncResult>> LibsecretCall::run(Start start, QDeadlineTimer deadline)
{
    // Started now, it would be cancelled at once, and a cancelled call can spoil state libsecret
    // and GLib share with later calls.
    if (deadline.hasExpired())
        co_return Owned<GAsyncResult>();
    auto landing = std::make_unique<Landing>();
    const Owned<GCancellable> cancellable(g_cancellable_new());
    start(cancellable.get(), answered, new Caller{landing.get()});
    const CutShort &cutShort = cutShortHook();
    const bool cut = cutShort && cutShort();
    // The result is already set only if the callback ran inside start; a cut-short call is not
    // waited for.
    if (!landing->result && !cut) {
        Landing *target = landing.get();
        // Rounded up so a sliver of time still waits: 0.4 ms left becomes 1 ms, not 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        co_await qCoro(target, &Landing::done, left);
    }
    // Cancelled only when nothing landed; the cancelled call's answer later finds the landing
    // gone.
    if (!landing->result)
        g_cancellable_cancel(cancellable.get());
    co_return std::move(landing->result);
}

QCoro::Task<Error> LibsecretCall::keyringError(OwnedError error, QDeadlineTimer deadline)
{
    SecretServicePresence presence = SecretServicePresence::unknown;
    // Only errors whose meaning is not plain cost a bus query, bounded by the same deadline.
    if (libsecretErrorNeedsPresence(error.get()))
        presence = co_await SecretServicePresenceProbe::ask(deadline);
    co_return Error(ErrorDomain::keyring, int(classifyLibsecretError(error.get(), presence)), QString::fromUtf8(error->message));
}

void LibsecretCall::setCutShort(CutShort cutShort) { cutShortHook() = std::move(cutShort); }

QCoro::Task<Error> LibsecretCall::keyringError(GError *error, QDeadlineTimer deadline)
{
    OwnedError owned(error);
    Error keyring = co_await keyringError(std::move(owned), deadline);
    co_return keyring;
}

const SecretSchema *LibsecretCall::keychainSchema()
{
    // The attribute list ends with a null name; the trailing zero and nulls fill the struct's
    // reserved fields.
    static const SecretSchema schema = {"org.qt.keychain",
                                        SECRET_SCHEMA_NONE,
                                        {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"type", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

LibsecretCall::Attributes LibsecretCall::attributes(std::initializer_list<std::pair<const char *, QString>> pairs)
{
    // The table owns copies of every key and value, so the UTF-8 temporaries may go right after
    // each insert.
    Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free), &g_hash_table_unref);
    for (const auto &[name, value] : pairs)
        g_hash_table_insert(table.get(), g_strdup(name), g_strdup(value.toUtf8().constData()));
    return table;
}

#include "LibsecretCall.moc"
