#pragma once

#include "app/APIKeyValidationState.h"
#include "app/KeyCheck.h"
#include "app/KeychainStore.h"
#include "common/CancellationToken.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class OnboardingState;
class PermissionsManager;

// The API-key step without its widgets: the key as typed, the check's state, whether the key is
// shown in clear, and the keyring save. A key the service accepts is stored in the keyring and
// nowhere else; only a save that succeeded shows as "stored" (a failed save shows what went wrong
// and leaves "Verify"; one that stored the key but left an older copy walks on and says so). A check runs to its end: when the step left (or is gone) meanwhile, an
// accepted key is still stored, and the answer changes nothing on screen. leave() (or
// destruction) cancels a pending load. Nothing here logs the key.
// Main thread only; the models, the keyring and the check must outlive it.
class APIKeyStepModel : public QObject
{
    Q_OBJECT
public:
    APIKeyStepModel(KeychainStore keychain, KeyCheck checkKey, OnboardingState &onboarding,
                    PermissionsManager &permissions, QObject *parent = nullptr);
    ~APIKeyStepModel() override;

    const QString &apiKey() const { return m_apiKey; }
    APIKeyValidationState liveValidationState() const { return m_liveState; }
    // The pin when present, else the live state; everything the step draws follows it.
    APIKeyValidationState shownState() const;
    bool isRevealed() const { return m_revealed; }
    // Why the last accepted key could not be stored (empty when there is nothing to say).
    const QString &saveFailure() const { return m_saveFailure; }
    // With the key stored: the store it went to when not the desktop's own, an older copy of it
    // left in the keyring and the next step (empty when there is nothing to say).
    const QString &olderCopyNote() const { return m_olderCopyNote; }
    // "Verify" is enabled: no check runs and the trimmed key is not empty.
    bool canVerify() const;

    // The step came on screen: loads a stored key, which then counts as verified without a request.
    void enter();
    void leave();

    // The user changed the text: a verdict (valid or invalid) no longer holds for it.
    void editKey(const QString &text);
    void verify();
    void toggleReveal();
    // "Continue" once the key is good.
    void advance();

signals:
    void changed();

private:
    QCoro::Task<void> loadStoredKey(CancellationToken token);
    // Runs to its end whatever happens to the step: it holds its own keyring and check.
    static QCoro::Task<void> check(QString key, KeychainStore keychain, KeyCheck checkKey, QPointer<APIKeyStepModel> self);
    void setLiveState(APIKeyValidationState state);

    KeychainStore m_keychain;
    KeyCheck m_checkKey;
    OnboardingState &m_onboarding;
    PermissionsManager &m_permissions;

    QString m_apiKey;
    APIKeyValidationState m_liveState = APIKeyValidationState::untouched;
    bool m_revealed = false;
    QString m_saveFailure;
    QString m_olderCopyNote;
    bool m_active = false;
    // Cancelled when the step leaves; every load runs under it.
    CancellationToken m_lifetime;
};
