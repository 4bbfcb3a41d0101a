#pragma once

#include "app/GlobalShortcuts.h"
#include "app/KeychainStore.h"
#include "app/OnboardingState.h"
#include "app/PermissionsManager.h"
#include "common/UserDefaults.h"
#include "onboarding/OnboardingServices.h"
#include "status/DarkAppearance.h"
#include "support/Deferred.h"
#include "support/EventLoop.h"
#include "support/FakeAppWindows.h"
#include "support/FakeGlobalShortcut.h"
#include "support/FakePermissionBackend.h"
#include "support/FakeSecretStore.h"
#include "support/ManualTimerSource.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

// The setup window's world over fakes: defaults in a temporary file, the fake permission backend,
// the manual clock, an in-memory keyring and a key check whose answers the test gives.
struct OnboardingTestBed
{
    using Mic = PermissionBackend::MicrophoneAuthorization;

    // A key check the test answers by hand.
    struct PendingCheck
    {
        QString key;
        CancellationToken token;
        std::shared_ptr<Deferred<KeyValidationResult>> answer;
    };

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.json")));
    FakePermissionBackend *backend = nullptr;
    FakeAppWindows *windows = nullptr;
    ManualTimerSource timers;
    std::unique_ptr<PermissionsManager> permissions;
    std::unique_ptr<OnboardingState> onboarding;
    // The recording hot key over a fake grab whose next outcome is `nextGrab`; nothing is grabbed
    // until grabHotKey().
    GlobalShortcut::GrabOutcome nextGrab = GlobalShortcut::GrabOutcome::grabbed;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    FakeSecretStore secrets;
    KeychainStore keychain{secrets, QStringLiteral("com.quistavel.Lumko"), KeychainStore::apiKeyAccount};
    QList<PendingCheck> checks;
    QList<QUrl> openedUrls;
    int quitRequests = 0;

    // `setUp` sets the backend's answers before the manager's first refresh.
    explicit OnboardingTestBed(const std::function<void(FakePermissionBackend &)> &setUp = {})
    {
        // The application's own look, so that what the tests see and save is what users see.
        DarkAppearance::apply();
        auto ownedBackend = std::make_unique<FakePermissionBackend>();
        auto ownedWindows = std::make_unique<FakeAppWindows>();
        backend = ownedBackend.get();
        windows = ownedWindows.get();
        if (setUp)
            setUp(*backend);
        permissions = std::make_unique<PermissionsManager>(*defaults, std::move(ownedBackend), std::move(ownedWindows), timers);
        onboarding = std::make_unique<OnboardingState>(*defaults);
        shortcuts = std::make_unique<GlobalShortcuts>(
            *defaults,
            [this] {
                auto grab = std::make_unique<FakeGlobalShortcut>();
                fakeGrab = grab.get();
                fakeGrab->answer = nextGrab;
                return grab;
            },
            permissions.get());
    }

    // The application registers the hot key: the fake grab answers `nextGrab`.
    void grabHotKey() { shortcuts->onKeyDown(ShortcutName::toggleRecording(), [] {}); }
    FakeGlobalShortcut *fakeGrab = nullptr;

    OnboardingServices services()
    {
        return OnboardingServices{
            onboarding.get(),
            permissions.get(),
            &timers,
            keychain,
            [this](QString key, CancellationToken token) {
                // Left unanswered, the check ends as a cancelled one does.
                auto answer = std::make_shared<Deferred<KeyValidationResult>>(KeyValidationResult::unknown);
                checks.append({key, token, answer});
                return awaitDeferred(answer);
            },
            QUrl(QStringLiteral("https://keys.example/api-keys")),
            shortcuts.get(),
            [this] { ++quitRequests; },
            [this](const QUrl &url) { openedUrls.append(url); },
            defaults.get(),
        };
    }

    std::optional<QString> storedKey() const
    {
        const auto it = secrets.items.constFind({keychain.service(), keychain.account()});
        if (it == secrets.items.constEnd())
            return std::nullopt;
        return QString::fromUtf8(*it);
    }
    void storeKey(const QString &key) { secrets.items.insert({keychain.service(), keychain.account()}, key.toUtf8()); }

    // Lets the fake keyring and the deferred deletions answer.
    static void settle() { EventLoop::settle(); }
};
