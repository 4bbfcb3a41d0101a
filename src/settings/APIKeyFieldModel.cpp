#include "settings/APIKeyFieldModel.h"

#include "app/KeyringText.h"
#include "platform/KeyStore.h"
#include "platform/SecretStore.h"

#include <QCoroSignal>

namespace {
// Ends one keyring change; the next one waits for it.
class ChangeTurn : public QObject
{
    Q_OBJECT
public:
    bool ended = false;
Q_SIGNALS:
    void end();
};
} // namespace

struct APIKeyFieldModel::Ledger
{
    APIKeyFieldModel *model = nullptr; // null once the model is gone
    quint64 latestCheck = 0;
    quint64 latestRead = 0;
    // Keyring changes (stores and removals) run one after another, in the order the user made them.
    quint64 latestChange = 0;
    std::shared_ptr<ChangeTurn> lastTurn;
    int changesPending = 0;
    // The stored key once the pending changes are made (while any is pending).
    QString keyAfterChanges;
};

namespace {
// What the line under the key says when the keyring failed; the keyring's own words only where
// they may help (a refusal, a failure of no known kind). Never the key. Of two stores, the one
// that failed is named: the other one may be fine.
QString readProblem(const Error &error)
{
    const bool named = KeyStoreError::of(error).has_value();
    switch (KeyringErrorCode(error.code())) {
    case KeyringErrorCode::unavailable:
        if (named)
            return KeyringText::keyringStart(error, {}) + QStringLiteral(" isn’t running — start it, then press Revalidate.");
        return KeyringText::noKeyring() + QStringLiteral(" — start one, then press Revalidate.");
    case KeyringErrorCode::timedOut:
        return KeyringText::keyringStart(error, QStringLiteral("your keyring"))
            + QStringLiteral(" did not answer — press Revalidate to try again.");
    case KeyringErrorCode::accessDenied:
        return QStringLiteral("%1 is locked or refused access (%2). Unlock it when it asks, then press Revalidate.")
            .arg(KeyringText::keyringStart(error, QStringLiteral("your keyring")), KeyringText::ownWords(error));
    case KeyringErrorCode::failed:
    case KeyringErrorCode::invalidText:
        break;
    }
    return QStringLiteral("Couldn’t read %1 (%2). Press Revalidate to try again.")
        .arg(KeyringText::keyring(error, QStringLiteral("your keyring")), KeyringText::ownWords(error));
}

QString saveProblem(const Error &error)
{
    const bool named = KeyStoreError::of(error).has_value();
    switch (KeyringErrorCode(error.code())) {
    case KeyringErrorCode::unavailable:
        if (named)
            return KeyringText::keyringStart(error, {})
                + QStringLiteral(" isn’t running, so the key was not stored — start it, then press Revalidate.");
        return KeyringText::noKeyring() + QStringLiteral(" — start one, then press Revalidate.");
    case KeyringErrorCode::timedOut:
        // The keyring may still take the key when it comes back.
        return KeyringText::keyringStart(error, QStringLiteral("your keyring"))
            + QStringLiteral(" did not answer, so the key may not be stored — press Revalidate to try again.");
    case KeyringErrorCode::accessDenied:
        return QStringLiteral("The key was not stored — %1 refused (%2). Unlock it, then press Revalidate.")
            .arg(KeyringText::keyring(error, QStringLiteral("the keyring")), KeyringText::ownWords(error));
    case KeyringErrorCode::invalidText:
        return QStringLiteral("The key was not stored — %1. Check the key you pasted, then press Return.").arg(error.detail());
    case KeyringErrorCode::failed:
        break;
    }
    return QStringLiteral("The key was not stored — %1 failed (%2). Press Revalidate to try again.")
        .arg(KeyringText::keyring(error, QStringLiteral("the keyring")), KeyringText::ownWords(error));
}

// A removal that failed may have left the key stored: every line says it was not removed.
QString deleteProblem(const Error &error)
{
    const bool named = KeyStoreError::of(error).has_value();
    switch (KeyringErrorCode(error.code())) {
    case KeyringErrorCode::unavailable:
        if (named)
            return KeyringText::keyringStart(error, {})
                + QStringLiteral(" isn’t running, so the key was not removed from it — start it, then press Return again.");
        return KeyringText::noKeyring() + QStringLiteral(". The key was not removed — start one, then press Return again.");
    case KeyringErrorCode::timedOut:
        return KeyringText::keyringStart(error, QStringLiteral("your keyring"))
            + QStringLiteral(" did not answer, so the key may not be removed — press Return to try again.");
    case KeyringErrorCode::accessDenied:
        return QStringLiteral("The key was not removed — %1 refused (%2). Unlock it, then press Return again.")
            .arg(KeyringText::keyring(error, QStringLiteral("the keyring")), KeyringText::ownWords(error));
    case KeyringErrorCode::failed:
    case KeyringErrorCode::invalidText:
        break;
    }
    return QStringLiteral("The key was not removed — %1 failed (%2). Press Return to try again.")
        .arg(KeyringText::keyring(error, QStringLiteral("the keyring")), KeyringText::ownWords(error));
}

// A change the keyring did not answer in time: it may still be made.
bool outcomeUnknown(const Error &error)
{
    return error.domain() == ErrorDomain::keyring && KeyringErrorCode(error.code()) == KeyringErrorCode::timedOut;
}

// Return on an empty field while the stored key is not known: the field is empty because the key
// could not be read, not because the user cleared it.
QString nothingRemoved()
{
    return QStringLiteral("Your stored key couldn’t be read, so nothing was removed — press Revalidate to read it again.");
}
} // namespace

APIKeyFieldModel::APIKeyFieldModel(KeychainStore keychain, KeyCheck check, QObject *parent)
    : APIKeyFieldModel(std::move(keychain), std::move(check), std::nullopt, parent)
{
}

APIKeyFieldModel::APIKeyFieldModel(KeychainStore keychain, KeyCheck check, std::optional<QString> knownStoredKey, QObject *parent)
    : QObject(parent), m_keychain(std::move(keychain)), m_check(std::move(check)), m_ledger(std::make_shared<Ledger>())
{
    m_ledger->model = this;
    if (!knownStoredKey) {
        readStoredKey([this] { showStoredKey(); });
        return;
    }
    m_storedKey = std::move(knownStoredKey);
    showStoredKey();
    readStoredKey(
        [this] {
            // Untouched since it was shown: the field follows the keyring.
            if (!m_fieldIsTyped && m_state != State::checking)
                showStoredKey();
        },
        true);
}

APIKeyFieldModel::~APIKeyFieldModel() { m_ledger->model = nullptr; }

void APIKeyFieldModel::setRawKey(const QString &text)
{
    if (text == m_rawKey)
        return;
    m_fieldIsTyped = true;
    m_rawKey = text;
    emit rawKeyChanged();
    keyDidChange();
}

void APIKeyFieldModel::setRevealed(bool revealed)
{
    if (revealed == m_isRevealed)
        return;
    m_isRevealed = revealed;
    emit isRevealedChanged();
}

void APIKeyFieldModel::keyDidChange()
{
    // A running test is for a key the field no longer shows: its answer must not store it.
    if (m_state == State::checking)
        ++m_ledger->latestCheck;
    if (m_state != State::unverified)
        setState(State::unverified);
}

void APIKeyFieldModel::commit(CommitTrigger trigger)
{
    const QString trimmed = m_rawKey.trimmed();
    if (trimmed.isEmpty()) {
        ++m_ledger->latestCheck;
        setState(State::unverified);
        // Never delete a key that was not even read (a locked keyring shows an empty field), nor
        // one the user did not clear. A store still under way counts: the removal follows it. So
        // does a store the keyring did not answer in time, which may land before the removal.
        const std::optional<QString> stored = keyAfterChanges();
        const bool maybeStored = m_ledger->changesPending == 0 && m_maybeStored;
        if (!stored && !maybeStored) {
            if (trigger == CommitTrigger::returnKey)
                setKeyringProblem(nothingRemoved());
        } else if (m_fieldIsTyped && (maybeStored || !stored->isEmpty())) {
            deleteStoredKey();
        }
        return;
    }
    if (m_state == State::verified && m_storedKey && trimmed == *m_storedKey)
        return;
    // Checking still means the field is unchanged since the test began (an edit drops it): Return
    // and then the field losing the keyboard try the key once.
    if (m_state == State::checking && m_checkIsCommit)
        return;
    validate(trimmed, true, true);
}

void APIKeyFieldModel::revalidate()
{
    const QString typed = m_rawKey.trimmed();
    if (!typed.isEmpty()) {
        validate(typed, true, false);
        return;
    }
    // The key stored once the changes under way are made: never one the user is removing. It is
    // tested, not stored again.
    auto testStored = [this] {
        const QString stored = keyAfterChanges().value_or(QString());
        if (stored.isEmpty())
            setState(State::unverified);
        else
            validate(stored, false, false);
    };
    if (keyAfterChanges()) {
        testStored();
        return;
    }
    // The keyring asks to be unlocked again; the key it gives is shown as well as tested.
    readStoredKey([this, testStored] {
        offerStoredKey();
        testStored();
    });
}

void APIKeyFieldModel::validate(const QString &key, bool save, bool saveOnUnknown)
{
    setState(State::checking);
    m_checkIsCommit = saveOnUnknown;
    const quint64 id = ++m_ledger->latestCheck;
    auto run = [](std::shared_ptr<Ledger> ledger, KeychainStore keychain, KeyCheck check, QString checkedKey, bool saveWhenValid,
                  bool saveWhenUnknown, quint64 checkId) -> QCoro::Task<void> {
        const KeyValidationResult result = co_await check(checkedKey);
        auto current = [&] {
            return ledger->latestCheck == checkId && (!ledger->model || ledger->model->m_state == State::checking);
        };
        if (!current())
            co_return; // superseded, edited or cleared meanwhile: nothing is stored
        const bool store = (result == KeyValidationResult::valid && saveWhenValid) ||
                           (result == KeyValidationResult::unknown && saveWhenUnknown);
        if (store) {
            std::optional<QString> toStore(checkedKey);
            const auto change = co_await changeKeyring(ledger, keychain, std::move(toStore));
            APIKeyFieldModel *model = ledger->model;
            if (!change || !current() || !model)
                co_return; // replaced by a later change, or no longer on screen
            if (change->failure) {
                model->setKeyringProblem(saveProblem(*change->failure));
                model->setState(State::unverified);
                co_return;
            }
            const QString note = KeyringText::afterSave(change->written, QStringLiteral("Revalidate"));
            model->setKeyringProblem(note.isEmpty() ? std::nullopt : std::optional<QString>(note));
        }
        APIKeyFieldModel *model = ledger->model;
        if (!model)
            co_return;
        switch (result) {
        case KeyValidationResult::valid:
            model->setState(State::verified);
            break;
        case KeyValidationResult::invalid:
            model->setState(State::invalid);
            break;
        case KeyValidationResult::unknown:
            model->setState(State::unverified);
            break;
        }
    };
    (void)run(m_ledger, m_keychain, m_check, key, save, saveOnUnknown, id);
}

void APIKeyFieldModel::showStoredKey()
{
    if (!m_storedKey)
        return;
    setFieldText(*m_storedKey);
    setState(m_storedKey->isEmpty() ? State::unverified : State::verified);
}

void APIKeyFieldModel::offerStoredKey()
{
    if (m_storedKey && (!m_fieldIsTyped || m_rawKey.isEmpty()))
        setFieldText(*m_storedKey);
}

void APIKeyFieldModel::setFieldText(const QString &text)
{
    m_fieldIsTyped = false;
    if (m_rawKey == text)
        return;
    m_rawKey = text;
    emit rawKeyChanged();
}

void APIKeyFieldModel::readStoredKey(std::function<void()> then, bool quiet)
{
    if (!quiet)
        setReadingKeyring(true);
    const quint64 id = ++m_ledger->latestRead;
    auto run = [](std::shared_ptr<Ledger> ledger, KeychainStore keychain, std::function<void()> andThen, quint64 readId,
                  bool quietly) -> QCoro::Task<void> {
        const quint64 changesBefore = ledger->latestChange;
        const bool changingBefore = ledger->changesPending > 0;
        const auto key = co_await keychain.read();
        APIKeyFieldModel *model = ledger->model;
        if (!model || ledger->latestRead != readId)
            co_return;
        model->setReadingKeyring(false);
        if (!key.ok() && quietly)
            co_return;
        if (!key.ok()) {
            model->m_storedKey.reset();
            model->setKeyringProblem(readProblem(key.error()));
            co_return;
        }
        // A change made or begun while the read ran tells more of the key than the read may.
        const bool changedMeanwhile = changingBefore || ledger->changesPending > 0 || ledger->latestChange != changesBefore;
        if (!changedMeanwhile || !model->m_storedKey)
            model->m_storedKey = key->value_or(QString());
        model->setKeyringProblem(std::nullopt);
        andThen();
    };
    (void)run(m_ledger, m_keychain, std::move(then), id, quiet);
}

void APIKeyFieldModel::deleteStoredKey()
{
    auto run = [](std::shared_ptr<Ledger> ledger, KeychainStore keychain) -> QCoro::Task<void> {
        std::optional<QString> removal;
        const auto change = co_await changeKeyring(ledger, keychain, std::move(removal));
        APIKeyFieldModel *model = ledger->model;
        if (!change || !model)
            co_return;
        if (change->failure)
            model->setKeyringProblem(deleteProblem(*change->failure));
        else
            model->setKeyringProblem(std::nullopt);
    };
    (void)run(m_ledger, m_keychain);
}

QCoro::Task<std::optional<APIKeyFieldModel::ChangeOutcome>> APIKeyFieldModel::changeKeyring(std::shared_ptr<Ledger> ledger,
                                                                                             KeychainStore keychain,
                                                                                             std::optional<QString> key)
{
    const quint64 id = ++ledger->latestChange;
    const auto previous = ledger->lastTurn;
    const auto mine = std::make_shared<ChangeTurn>();
    ledger->lastTurn = mine;
    ++ledger->changesPending;
    ledger->keyAfterChanges = key.value_or(QString());
    if (previous && !previous->ended) {
        ChangeTurn *const before = previous.get();
        co_await qCoro(before, &ChangeTurn::end);
    }

    std::optional<ChangeOutcome> outcome;
    // A change made after this one while it waited replaces it: only the user's last act is made.
    if (ledger->latestChange == id) {
        outcome.emplace();
        if (key) {
            const QString text = *key;
            const auto saved = co_await keychain.save(text);
            if (saved)
                outcome->written = *saved;
            else
                outcome->failure = saved.error();
        } else {
            const auto removed = co_await keychain.remove();
            if (!removed)
                outcome->failure = removed.error();
        }
        // Made, whatever the field shows by now. A save not answered in time may have stored its
        // key or may yet: what is stored is no longer known.
        if (APIKeyFieldModel *model = ledger->model) {
            if (!outcome->failure) {
                model->m_storedKey = key.value_or(QString());
                model->m_maybeStored = false;
            } else if (key && outcomeUnknown(*outcome->failure)) {
                model->m_storedKey.reset();
                model->m_maybeStored = true;
            }
        }
    }
    --ledger->changesPending;
    mine->ended = true;
    emit mine->end();
    co_return outcome;
}

std::optional<QString> APIKeyFieldModel::keyAfterChanges() const
{
    if (m_ledger->changesPending > 0)
        return m_ledger->keyAfterChanges;
    return m_storedKey;
}

void APIKeyFieldModel::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void APIKeyFieldModel::setReadingKeyring(bool reading)
{
    if (reading == m_readingKeyring)
        return;
    m_readingKeyring = reading;
    emit isReadingKeyringChanged();
}

void APIKeyFieldModel::setKeyringProblem(std::optional<QString> problem)
{
    if (problem == m_keyringProblem)
        return;
    m_keyringProblem = std::move(problem);
    emit keyringProblemChanged();
}

#include "APIKeyFieldModel.moc"
