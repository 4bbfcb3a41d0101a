#pragma once

#include "app/RecentPromptStore.h"
#include "app/UpdaterViewModel.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrl>

// What the tray panel reads besides the application state: an empty history in a folder of its
// own and an updater with no feed.
struct TrayPanelModels
{
    QTemporaryDir dir;
    RecentPromptStore recent{dir.filePath(QStringLiteral("recent_prompts.json"))};
    QNetworkAccessManager network;
    UpdaterViewModel updater{QUrl(), QStringLiteral("0.1.0"), &network};
};
