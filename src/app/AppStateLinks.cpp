/*
 * Gives the state weak links to the prompt history and the permissions manager. The history link
 * holds a QPointer, so adds stop silently once the store is destroyed.
 */
#include "app/AppStateLinks.h"

#include "app/AppState.h"
#include "app/RecentPromptStore.h"
#include "app/RecordingPermissions.h"

#include <QPointer>

void AppStateLinks::linkHistory(AppState &state, RecentPromptStore *store)
{
    state.setRecentPromptStore([weak = QPointer<RecentPromptStore>(store)](const QString &prompt) {
        if (weak)
            weak->add(prompt);
    });
}

void AppStateLinks::linkPermissions(AppState &state, PermissionsManager *manager)
{
    state.setPermissions(RecordingPermissions::from(manager));
}
