#pragma once

#include "app/KeychainStore.h"
#include "pipeline/KeyValidationResult.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The API key field of the settings window: the text as typed, whether it is shown unmasked, and
// the verdict on the key. An edited key is tested against the hosted service before it is stored;
// the keyring holds the only stored copy.
//
// Every test gets a number; only the latest test, and only while its verdict is still awaited,
// may store its key or change the state. Editing or clearing the field during a test drops that
// test, so a key the user has moved away from is never stored by a late answer. A test keeps
// running when the window closes: a key found valid is then still stored.
//
// The keyring is asynchronous. Whenever the model learns the stored key (the read at creation, a
// read that answers late, "Revalidate" reading a keyring that failed before), the field shows it,
// unless the user has typed a key of their own there. Only a field the user emptied removes the
// stored key: a field that is empty because the key could not be read (a locked keyring whose
// unlock prompt was dismissed, say) removes nothing, and keyringProblem() says what went wrong;
// "Revalidate" reads the keyring again, which brings up its unlock prompt. A save or delete that
// fails is reported the same way and never counts as done; every problem line ends with what to
// do next. A save that stored the key but left an older copy (a locked keyring) counts as done and
// says so. A save the keyring did not answer in time may still land: its key counts as maybe stored
// (storedKey() is then not known), so a field the user empties removes it, or says it was not
// removed. Stores and removals reach the keyring one after another, in the order the user made
// them (a removal made while a store runs follows it; a change still waiting is replaced by a
// later one), so the last act stands. The key itself is never logged and never part of a problem
// text.
// Main thread only.
class APIKeyFieldModel : public QObject
{
    Q_OBJECT
public:
    enum class State { unverified, checking, verified, invalid };
    // What committed the field: Return answers an empty field whose key could not be read with a
    // line saying that nothing was removed; the keyboard moving on says nothing.
    enum class CommitTrigger { returnKey, focusLeft };
    using KeyCheck = std::function<QCoro::Task<KeyValidationResult>(QString key)>;

    // Starts reading the stored key; no network traffic.
    APIKeyFieldModel(KeychainStore keychain, KeyCheck check, QObject *parent = nullptr);
    // As above, but starts from `knownStoredKey`, the stored key as another model read it a moment
    // ago (null: not known), shown at once; the keyring is read again behind it, and what it holds
    // now replaces the known key unless the user has taken up the field meanwhile.
    APIKeyFieldModel(KeychainStore keychain, KeyCheck check, std::optional<QString> knownStoredKey, QObject *parent = nullptr);
    ~APIKeyFieldModel() override;

    const QString &rawKey() const { return m_rawKey; }
    // The field's text changed (the text is kept exactly as typed).
    void setRawKey(const QString &text);
    bool isRevealed() const { return m_isRevealed; }
    void setRevealed(bool revealed);
    State state() const { return m_state; }
    // Reading the keyring at creation (or again for "Revalidate").
    bool isReadingKeyring() const { return m_readingKeyring; }
    std::optional<QString> keyringProblem() const { return m_keyringProblem; }
    // The stored key as last read or written; null while not known.
    const std::optional<QString> &storedKey() const { return m_storedKey; }

    // Return in the field, or the field losing focus.
    void commit(CommitTrigger trigger = CommitTrigger::focusLeft);
    // The "Revalidate" button: tests the typed key, else the stored one.
    void revalidate();

signals:
    void rawKeyChanged();
    void isRevealedChanged();
    void stateChanged();
    void isReadingKeyringChanged();
    void keyringProblemChanged();

private:
    struct Ledger;
    friend struct Ledger;
    struct ChangeOutcome
    {
        std::optional<Error> failure;
        SecretWrite written; // a save's, once made
    };

    void keyDidChange();
    void validate(const QString &key, bool save, bool saveOnUnknown);
    void setState(State state);
    void setReadingKeyring(bool reading);
    void setKeyringProblem(std::optional<QString> problem);
    // Reads the stored key, then runs `then`. A quiet read leaves the field usable while it runs
    // and keeps what is known when the keyring fails.
    void readStoredKey(std::function<void()> then, bool quiet = false);
    void showStoredKey();
    // Puts the stored key, just learned, into the field unless the user has a key of their own there.
    void offerStoredKey();
    void setFieldText(const QString &text);
    void deleteStoredKey();
    // Stores `key` (none: removes the key) once the changes before it are made; none when a later
    // change replaced it before it began. Sets the stored key once made.
    static QCoro::Task<std::optional<ChangeOutcome>> changeKeyring(std::shared_ptr<Ledger> ledger, KeychainStore keychain,
                                                                   std::optional<QString> key);
    // The stored key once the keyring changes under way are made; null while not known.
    std::optional<QString> keyAfterChanges() const;

    KeychainStore m_keychain;
    KeyCheck m_check;
    QString m_rawKey;
    // The field holds what the user typed (or emptied), not the key the model put there.
    bool m_fieldIsTyped = false;
    bool m_isRevealed = false;
    State m_state = State::unverified;
    // The running test was started by a commit (not by "Revalidate").
    bool m_checkIsCommit = false;
    bool m_readingKeyring = false;
    std::optional<QString> m_keyringProblem;
    // The stored key as last read or written; none while unknown.
    std::optional<QString> m_storedKey;
    // A save whose outcome is unknown (the keyring did not answer in time) may have stored its key,
    // or may yet: until a later change is made, an emptied field removes.
    bool m_maybeStored = false;
    // Shared with running tests and keyring calls, which may outlive the model.
    std::shared_ptr<Ledger> m_ledger;
};
