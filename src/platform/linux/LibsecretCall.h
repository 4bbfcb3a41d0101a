#pragma once

#include "common/Error.h"

#include <QCoroTask>
#include <QDeadlineTimer>

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <functional>
#include <memory>

// Lumko's way of calling libsecret: each call asynchronous on the main thread's GLib context, its
// answer taken on a later turn of Qt's event loop (never inside libsecret's callback), never
// awaited past a deadline. Main thread only.
namespace LibsecretCall {
struct Unref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, Unref>;

// A list of items as libsecret's searches return it, each item owned.
struct FreeItems
{
    void operator()(GList *items) const { g_list_free_full(items, g_object_unref); }
};
using Items = std::unique_ptr<GList, FreeItems>;

struct FreeError
{
    void operator()(GError *error) const { g_error_free(error); }
};
using OwnedError = std::unique_ptr<GError, FreeError>;

// Starts one libsecret call: its cancellable, and the callback and data to hand it.
using Start = std::function<void(GCancellable *, GAsyncReadyCallback, gpointer)>;

// Starts the call and waits for its answer until the deadline: the result, to be finished by the
// caller. None when the deadline came first: the call is then cancelled, and its late answer goes
// nowhere. A call whose deadline has already passed is not started at all (none). Callers pass a
// named `start`: g++ 12 corrupts the heap with a temporary argument.
QCoro::Task<Owned<GAsyncResult>> run(Start start, QDeadlineTimer deadline);

// For tests: asked just after each call starts, before any answer can land; true cuts that call
// short at once, as its deadline passing would. Empty (the default): no call is cut short.
using CutShort = std::function<bool()>;
void setCutShort(CutShort cutShort);

// The keyring error a failed call stands for (LibsecretErrorClassification); vague ones ask the
// bus whether a Secret Service is there at all, never past the deadline.
QCoro::Task<Error> keyringError(OwnedError error, QDeadlineTimer deadline);
// The same for an error just handed back by a libsecret call, which it frees.
QCoro::Task<Error> keyringError(GError *error, QDeadlineTimer deadline);

// An item's attributes as QtKeychain filed its secrets, and as earlier builds of Lumko did:
// schema org.qt.keychain with the strings user (the account), server (the service) and type.
// Storing with it adds the attribute xdg:schema=org.qt.keychain. Lookups pass no schema, so that
// items filed without that attribute are found by the others, as QtKeychain found them.
const SecretSchema *keychainSchema();
// A table of string attributes for libsecret's calls.
using Attributes = std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)>;
Attributes attributes(std::initializer_list<std::pair<const char *, QString>> pairs);
} // namespace LibsecretCall
