#pragma once

#include "app/ShortcutName.h"
#include "platform/input/GlobalShortcut.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class PermissionsManager;
class UserDefaults;

// The application's global shortcuts by name: the chord of each, kept in the user defaults under
// "qm.shortcut.<name>" as its text ("Super+Shift+R", or "" once the user cleared it), the key-down
// action registered for it, and its grab on the desktop.
//
// - First use of a name with nothing stored writes its default chord. A cleared chord stays
//   cleared: nothing is grabbed for it and its action never runs.
// - A chord is grabbed only for a name with a key-down action (onKeyDown); setShortcut stores
//   first, then lets the old chord go and grabs the new one.
// - While a shortcut recorder reads keys (recorderStarted .. recorderStopped) every grab is
//   suspended, so the current chord reaches the recorder; a chord stored meanwhile is grabbed
//   when the last recorder stops. recorderActiveChanged tells every display.
// - Each grab's outcome is kept (grabOutcome), logged on the "hotkey" logger — a chord another
//   program holds as an error with the chord — and told to the permissions manager: on X11 a
//   grabbed hot key is what "accessibility granted" means. A refused grab never stops the
//   application; it is tried again when a window that shows the shortcut opens.
// - A stored chord is held to the recorder's rule (KeyChord::isGlobal): one without Super, Ctrl or
//   Alt, or a value that is not text, is logged as an error and counts as none.
//
// Main thread only; actions run on the main thread from the event loop.
class GlobalShortcuts : public QObject
{
    Q_OBJECT
public:
    using GrabOutcome = GlobalShortcut::GrabOutcome;
    // Makes the desktop's grab for one name (X11, or a fake in tests).
    using ShortcutFactory = std::function<std::unique_ptr<GlobalShortcut>()>;

    GlobalShortcuts(UserDefaults &defaults, ShortcutFactory makeShortcut, PermissionsManager *permissions = nullptr,
                    QObject *parent = nullptr);
    ~GlobalShortcuts() override;

    // The user-defaults key of a name's chord.
    static QString defaultsKey(const ShortcutName &name);

    // The chord stored under the name, read afresh; none when the user cleared it (or what is
    // stored cannot be read). Writes the default chord on first use.
    std::optional<KeyChord> shortcut(const ShortcutName &name);
    // Its text: "Super+Shift+R"; none when cleared.
    std::optional<QString> displayText(const ShortcutName &name);

    // Stores the chord (none clears it), then grabs it in place of the old one when the name has
    // an action (after the recorders stop, when one is active).
    void setShortcut(const ShortcutName &name, const std::optional<KeyChord> &chord);

    // Registers the action run on every key-down of the name's chord (replacing an earlier one) and
    // grabs the stored chord.
    void onKeyDown(const ShortcutName &name, std::function<void()> action);

    // How the last grab for the name went; nothingToGrab while no action is registered.
    GrabOutcome grabOutcome(const ShortcutName &name) const;
    // The chord as the tray panel advertises it: its text while the desktop gives it to us, none
    // while it is cleared, refused or not registered.
    std::optional<QString> grabbedText(const ShortcutName &name);

    // Grabs again every chord the desktop refused: the program that held it may have let it go,
    // and X11 does not tell when. The windows that show the shortcut call it when they open.
    // Nothing happens while a recorder reads keys (the grabs resume when it stops).
    void retryRefusedGrabs();

    // A shortcut recorder starts or stops reading keys. Calls nest: grabs resume when every
    // recorder has stopped. A stop without a start does nothing.
    void recorderStarted();
    void recorderStopped();
    bool isRecorderActive() const { return m_activeRecorders > 0; }

signals:
    // The chord stored under the name changed (set or cleared).
    void shortcutChanged(const QString &name);
    void grabOutcomeChanged(const QString &name, GlobalShortcut::GrabOutcome outcome);
    // A recorder started (true) or stopped (false) reading keys.
    void recorderActiveChanged(bool isActive);

private:
    struct Entry
    {
        ShortcutName name;
        std::unique_ptr<GlobalShortcut> grab;
        std::function<void()> action;
        bool regrabWhenResumed = false;
    };

    void writeDefaultOnFirstUse(const ShortcutName &name);
    void grabStored(Entry &entry);
    void noteOutcome(Entry &entry, GrabOutcome outcome);

    UserDefaults &m_defaults;
    ShortcutFactory m_makeShortcut;
    QPointer<PermissionsManager> m_permissions;
    std::map<QString, Entry> m_entries;
    int m_activeRecorders = 0;
};
