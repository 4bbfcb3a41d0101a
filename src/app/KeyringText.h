#pragma once

#include "common/Error.h"
#include "platform/KeyStore.h"
#include "platform/SecretStore.h"

#include <QString>

#include <optional>

// Sentences about the keyring that the setup window and the settings window say alike, and the
// one place that names a key store. An error said of one of two stores (KeyStoreError) is worded
// with that store's name; one of the only store there was keeps each sentence's own words.
namespace KeyringText {

// No keyring runs on this desktop (KeyringErrorCode::unavailable): what happened and where the
// key may go, ending before what to do next, which each window adds in its own words.
QString noKeyring();

// Who `error` is said of, inside a sentence: "KWallet" or "your Secret Service keyring" when it
// names its store, else `unnamed` (the sentence's own words for the only keyring).
QString keyring(const Error &error, const QString &unnamed);
QString keyring(std::optional<KeyStore> store, const QString &unnamed);
// The same, opening a sentence.
QString keyringStart(const Error &error, const QString &unnamed);
QString keyringStart(std::optional<KeyStore> store, const QString &unnamed);
// What the keyring itself said: the error's detail without the store's name put before it.
QString ownWords(const Error &error);

// A save stored the key but left an older copy beside it (SecretWrite::olderCopyLeft, `why`), with
// the next step: pressing `revalidate` (the button's name, and where it is) saves the key again,
// which removes the copy once the keyring lets it.
// A copy left in one of two key stores the save went to (KeyStoreError) is said with its store.
QString olderCopyLeft(const Error &why, const QString &revalidate);

// A save stored the key in a store that is not the desktop's own, which did not run
// (SecretWrite::storedAside): where the key is, and why.
QString storedAside(KeyStore where);

// What is said after a save that stored the key: where it went when that was aside, and an older
// copy left; empty when there is nothing to say.
QString afterSave(const SecretWrite &written, const QString &revalidate);

} // namespace KeyringText
