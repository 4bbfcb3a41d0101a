#pragma once

class AppState;
class PermissionsManager;
class RecentPromptStore;

// The two weak links the application gives its state at launch. Either object may go first: once
// it is gone the state goes on without it.
namespace AppStateLinks {

// Each generated prompt is added to `store` while it exists.
void linkHistory(AppState &state, RecentPromptStore *store);
// Recording-time monitoring and the failure classification's queries use `manager` while it
// exists (see RecordingPermissions::from).
void linkPermissions(AppState &state, PermissionsManager *manager);

} // namespace AppStateLinks
