#pragma once

#include "program/LumkoApp.h"
#include "common/TimerSource.h"
#include "common/UserDefaults.h"
#include "support/FakeAppWindows.h"
#include "support/FakeLoginItemService.h"
#include "support/FakePermissionBackend.h"
#include "support/FakeRecordingSession.h"
#include "support/FakeRunServices.h"
#include "support/FakeSecretStore.h"

#include <QCoroTask>
#include <QDir>

#include <memory>

// The application's services over fakes: sessions and runs the test answers, a desktop on which
// screen recording and the microphone are granted, no login item, an empty keyring, the history in
// `folder`, and a key check that never reaches a service. Tests change what they look at.
inline LumkoApp::Services fakeAppServices(UserDefaults &defaults, TimerSource &timers, FakeSessionFactory &sessions,
                                          FakeRunServices &run, const QString &folder)
{
    LumkoApp::Services services;
    services.makeSession = sessions.factory();
    services.run = run.services();
    services.defaults = &defaults;
    services.timers = &timers;
    auto backend = std::make_unique<FakePermissionBackend>();
    backend->preflight = true;
    backend->microphone = PermissionBackend::MicrophoneAuthorization::authorized;
    services.platform.permissions = std::move(backend);
    services.platform.windows = std::make_unique<FakeAppWindows>();
    services.platform.loginItems = std::make_unique<FakeLoginItemService>();
    services.platform.secrets = std::make_shared<FakeSecretStore>();
    services.recentPromptsFile = QDir(folder).filePath(QStringLiteral("recent_prompts.json"));
    services.checkKey = [](QString, CancellationToken) -> QCoro::Task<KeyValidationResult> {
        co_return KeyValidationResult::unknown;
    };
    return services;
}
