#pragma once

#include "app/PermissionStatus.h"
#include "platform/PermissionBackend.h"

#include <QObject>

#include <optional>

class GlobalShortcuts;
class OnboardingState;
class PermissionsManager;
class TimerSource;

// What one permission step of the setup window does, without drawing anything. The step shows
// the pinned status when its pin is present, else the permissions manager's live status:
//   notDetermined -> request screen, granted -> granted screen, denied -> denied screen,
//   unavailable -> the screen that says there is no device (the microphone only),
//   notAnswering -> the screen that says the sound server does not answer (the microphone only).
// While the step is shown it keeps the manager's polling in line with that status (polling runs
// only while it is denied, unavailable or notAnswering) and, on the granted screen without a pin,
// moves the setup on by itself 0.9 s later. leave() (or destruction) stops the polling and the pending move; nothing
// that answers later changes the setup any more. Main thread only; the models must outlive it.
class PermissionStepModel : public QObject
{
    Q_OBJECT
public:
    using Permission = PermissionBackend::Permission;
    enum class Screen { request, granted, denied, unavailable, notAnswering };

    // `shortcuts` (accessibility only, may be null): the hot key whose grab stands for the permission.
    PermissionStepModel(Permission permission, OnboardingState &onboarding, PermissionsManager &permissions,
                        TimerSource &timers, GlobalShortcuts *shortcuts = nullptr, QObject *parent = nullptr);
    ~PermissionStepModel() override;

    Permission permission() const { return m_permission; }
    PermissionStatus shownStatus() const;
    Screen screen() const;
    // The granted screen moves on by itself only while no pin holds the step.
    bool autoAdvance() const;
    bool isActive() const { return m_active; }
    // Accessibility: the desktop refused the hot key's chord, so the request screen offers to pick
    // another one right there.
    bool isHotKeyRefused() const;
    GlobalShortcuts *shortcuts() const { return m_shortcuts; }

    // The step came on screen: polling follows the shown status from now on.
    void enter();
    // The step left the window: polling stops, a pending move is dropped. Idempotent.
    void leave();

    // The request screen's "Continue": screen recording asks the system, the microphone asks the
    // sound server, accessibility moves on without asking anything.
    void request();
    // The denied (or unavailable, or notAnswering) screen's second button: "Check again" for screen
    // recording and the microphone, "Continue anyway" for accessibility.
    void secondaryAction();
    bool secondaryIsContinueAnyway() const { return m_permission == Permission::accessibility; }
    // The granted screen's "Continue" (and its automatic move).
    void advance();
    // "Open Settings": only offered where the desktop has a page for this permission.
    bool hasSettingsPage() const;
    void openSettingsPage();

signals:
    // The shown status (or, for accessibility, the hot key's grab) changed: the step draws its
    // screen anew.
    void shownStatusChanged();

private:
    std::optional<PermissionStatus> pin() const;
    void followShownStatus();

    Permission m_permission;
    OnboardingState &m_onboarding;
    PermissionsManager &m_permissions;
    TimerSource &m_timers;
    GlobalShortcuts *m_shortcuts;
    bool m_active = false;
    std::optional<PermissionStatus> m_lastShown;
    // A scheduled automatic move runs only while this still holds the value it was scheduled with.
    quint64 m_autoAdvanceGeneration = 0;
};
