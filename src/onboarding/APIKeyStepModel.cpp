#include "onboarding/APIKeyStepModel.h"

#include "app/KeyringText.h"
#include "app/OnboardingState.h"
#include "app/PermissionsManager.h"
#include "common/Log.h"
#include "platform/KeyStore.h"
#include "platform/SecretStore.h"

#include <QElapsedTimer>
#include <QPointer>

namespace {
// What the step says when the keyring would not take an accepted key. Of two stores, the one
// that failed is named: the other one may be fine.
QString saveFailureText(const Error &error)
{
    switch (KeyringErrorCode(error.code())) {
    case KeyringErrorCode::unavailable:
        if (KeyStoreError::of(error))
            return KeyringText::keyringStart(error, {})
                + QStringLiteral(" isn’t running, so the key was not stored — start it, then press Verify again.");
        return KeyringText::noKeyring() + QStringLiteral(" — start one, then press Verify again.");
    case KeyringErrorCode::timedOut:
        return KeyringText::keyringStart(error, QStringLiteral("your keyring")) + QStringLiteral(" did not answer — press Verify to try again.");
    case KeyringErrorCode::accessDenied:
        return KeyringText::keyringStart(error, QStringLiteral("your keyring"))
            + QStringLiteral(" is locked or refused the key — unlock it, then press Verify again.");
    case KeyringErrorCode::failed:
    case KeyringErrorCode::invalidText:
        break;
    }
    return KeyringText::keyringStart(error, QStringLiteral("your keyring"))
        + QStringLiteral(" could not store the key — press Verify to try again.");
}
} // namespace

APIKeyStepModel::APIKeyStepModel(KeychainStore keychain, KeyCheck checkKey, OnboardingState &onboarding,
                                 PermissionsManager &permissions, QObject *parent)
    : QObject(parent), m_keychain(std::move(keychain)), m_checkKey(std::move(checkKey)), m_onboarding(onboarding),
      m_permissions(permissions)
{
}

APIKeyStepModel::~APIKeyStepModel()
{
    leave();
}

APIKeyValidationState APIKeyStepModel::shownState() const
{
    return m_onboarding.pinnedAPIKeySubState().value_or(m_liveState);
}

bool APIKeyStepModel::canVerify() const
{
    return m_liveState != APIKeyValidationState::validating && !m_apiKey.trimmed().isEmpty();
}

void APIKeyStepModel::enter()
{
    if (m_active)
        return;
    m_active = true;
    m_lifetime = CancellationToken();
    connect(&m_onboarding, &OnboardingState::pinnedAPIKeySubStateChanged, this, &APIKeyStepModel::changed);
    loadStoredKey(m_lifetime);
}

void APIKeyStepModel::leave()
{
    if (!m_active)
        return;
    m_active = false;
    m_lifetime.cancel();
    disconnect(&m_onboarding, nullptr, this, nullptr);
}

QCoro::Task<void> APIKeyStepModel::loadStoredKey(CancellationToken token)
{
    QPointer<APIKeyStepModel> self(this);
    QElapsedTimer clock;
    clock.start();
    const auto stored = co_await m_keychain.read();
    if (!self || token.isCancelled())
        co_return;
    // A keyring that cannot be read counts as no stored key.
    if (!stored || !stored->has_value() || (*stored)->isEmpty())
        co_return;
    m_apiKey = **stored; // as stored; filling the field is not an edit
    m_saveFailure.clear();
    m_olderCopyNote.clear();
    setLiveState(APIKeyValidationState::valid);
    // A slow read means the keyring asked the user something (an unlock): come back to the front.
    if (clock.elapsed() > 100)
        m_permissions.bringAppToFront();
}

void APIKeyStepModel::editKey(const QString &text)
{
    if (text == m_apiKey)
        return;
    m_apiKey = text;
    if (!m_onboarding.pinnedAPIKeySubState()
        && (m_liveState == APIKeyValidationState::valid || m_liveState == APIKeyValidationState::invalid)) {
        m_liveState = APIKeyValidationState::untouched;
    }
    emit changed();
}

void APIKeyStepModel::verify()
{
    if (!m_active || !canVerify())
        return;
    const QString key = m_apiKey.trimmed();
    m_saveFailure.clear();
    m_olderCopyNote.clear();
    setLiveState(APIKeyValidationState::validating);
    // Not under the step's lifetime: a key the service accepts is kept even when the user leaves
    // the step or closes the window before the answer comes.
    check(key, m_keychain, m_checkKey, this);
}

QCoro::Task<void> APIKeyStepModel::check(QString key, KeychainStore keychain, KeyCheck checkKey, QPointer<APIKeyStepModel> self)
{
    // Whether the step is still here, on screen and waiting for this check (a stored key loaded
    // meanwhile wins over it). Once the step is gone, the check only stores an accepted key.
    const auto waiting = [&self] {
        return self && self->m_active && self->m_liveState == APIKeyValidationState::validating;
    };
    const auto superseded = [&self] { return self && self->m_liveState != APIKeyValidationState::validating; };

    const CancellationToken uncancelled;
    const KeyValidationResult result = co_await checkKey(key, uncancelled);
    if (superseded())
        co_return;
    switch (result) {
    case KeyValidationResult::valid: {
        const auto saved = co_await keychain.save(key);
        if (!saved)
            Log::onboarding().error("the verified key could not be stored — %1", Log::priv(saved.error().description()));
        if (!waiting())
            co_return;
        if (!saved) {
            self->m_saveFailure = saveFailureText(saved.error());
            self->setLiveState(APIKeyValidationState::untouched);
            co_return;
        }
        // Stored, though aside or with an older copy left: the step walks on, saying so.
        self->m_olderCopyNote = KeyringText::afterSave(*saved, QStringLiteral("Revalidate in Settings"));
        self->setLiveState(APIKeyValidationState::valid);
        break;
    }
    case KeyValidationResult::invalid:
        if (waiting())
            self->setLiveState(APIKeyValidationState::invalid);
        break;
    case KeyValidationResult::unknown:
        if (waiting())
            self->setLiveState(APIKeyValidationState::untouched);
        break;
    }
}

void APIKeyStepModel::toggleReveal()
{
    m_revealed = !m_revealed;
    emit changed();
}

void APIKeyStepModel::advance()
{
    if (!m_active || shownState() != APIKeyValidationState::valid)
        return;
    m_onboarding.advance();
}

void APIKeyStepModel::setLiveState(APIKeyValidationState state)
{
    m_liveState = state;
    emit changed();
}
