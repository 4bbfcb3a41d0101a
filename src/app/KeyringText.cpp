/*
 * Builds the keyring sentences shown to the user from errors and save results. Each Error overload
 * asks KeyStoreError::of which store, if any, the error names, and then defers to the KeyStore
 * overload, so store naming lives in one place. afterSave joins the storedAside and olderCopyLeft
 * sentences into one line.
 */
#include "app/KeyringText.h"

#include "platform/SecretStore.h"

QString KeyringText::noKeyring()
{
    return QStringLiteral("No keyring is running on this desktop. Lumko keeps your API key only in a Secret Service keyring "
                          "such as GNOME Keyring, or in KWallet, never in a file");
}

QString KeyringText::keyring(std::optional<KeyStore> store, const QString &unnamed)
{
    if (!store)
        return unnamed;
    // Any store other than kwallet is worded as the Secret Service keyring.
    return *store == KeyStore::kwallet ? QStringLiteral("KWallet") : QStringLiteral("your Secret Service keyring");
}

QString KeyringText::keyring(const Error &error, const QString &unnamed)
{
    return keyring(KeyStoreError::of(error), unnamed);
}

QString KeyringText::keyringStart(std::optional<KeyStore> store, const QString &unnamed)
{
    QString words = keyring(store, unnamed);
    // Guards an empty `unnamed`, such as the {} that olderCopyLeft passes; otherwise only the
    // first letter changes, so "your Secret Service keyring" becomes "Your Secret Service
    // keyring".
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    return words;
}

QString KeyringText::keyringStart(const Error &error, const QString &unnamed)
{
    return keyringStart(KeyStoreError::of(error), unnamed);
}

QString KeyringText::ownWords(const Error &error)
{
    // KeyStoreError puts the store's name, as its wrapped error says it, before the keyring's words.
    const Error *store = error.underlying();
    // An error that names no store, or that wraps no error, keeps its detail whole.
    if (!KeyStoreError::of(error) || !store)
        return error.detail();
    const QString named = store->detail() + QStringLiteral(": ");
    // For example, a wrapped detail "X" and a detail "X: the collection is locked" give "the
    // collection is locked"; without that exact prefix the detail is returned unchanged.
    return error.detail().startsWith(named) ? error.detail().mid(named.size()) : error.detail();
}

QString KeyringText::olderCopyLeft(const Error &why, const QString &revalidate)
{
    const std::optional<KeyStore> store = KeyStoreError::of(why);
    // Empty when the error names no store; it is used only in the branches that check `store`.
    const QString where = keyring(store, {});
    // Only accessDenied and timedOut get their own sentences, each worded with or without the
    // store's name; the other codes break out to the general sentence below, which quotes the
    // detail.
    switch (KeyringErrorCode(why.code())) {
    case KeyringErrorCode::accessDenied:
        if (store)
            return QStringLiteral("Your key is stored, but an older copy of it is left in %1, which is locked or refused — "
                                  "unlock it, then press %2 to remove it.")
                .arg(where, revalidate);
        return QStringLiteral("Your key is stored, but an older copy of it is left in a locked keyring — unlock that keyring, "
                              "then press %1 to remove it.")
            .arg(revalidate);
    case KeyringErrorCode::timedOut:
        if (store)
            return QStringLiteral("Your key is stored, but %1 did not answer while an older copy there was removed, so one may "
                                  "be left — press %2 to try again.")
                .arg(where, revalidate);
        return QStringLiteral("Your key is stored, but your keyring did not answer while older copies were removed, so one may be "
                              "left — press %1 to try again.")
            .arg(revalidate);
    case KeyringErrorCode::unavailable:
    case KeyringErrorCode::failed:
    case KeyringErrorCode::invalidText:
        break;
    }
    // A copy in the other store is named by the detail.
    return QStringLiteral("Your key is stored, but an older copy of it couldn’t be removed (%1) — press %2 to try again.")
        .arg(why.detail(), revalidate);
}

QString KeyringText::storedAside(KeyStore where)
{
    if (where == KeyStore::kwallet)
        return QStringLiteral("Your key is stored in KWallet, because no Secret Service keyring is running.");
    return QStringLiteral("Your key is stored in your Secret Service keyring, because KWallet isn't running.");
}

QString KeyringText::afterSave(const SecretWrite &written, const QString &revalidate)
{
    QStringList said;
    // Sentences are joined with one space; when neither field is set the result is the empty
    // string.
    if (written.storedAside)
        said << storedAside(*written.storedAside);
    if (written.olderCopyLeft)
        said << olderCopyLeft(*written.olderCopyLeft, revalidate);
    return said.join(QLatin1Char(' '));
}
