/*
 * Keeps one Entry per shortcut name, keyed by its text, holding the registered action, the grab
 * the factory made and a flag for a regrab put off while a recorder is active. Chords are never
 * cached: shortcut() reads the user defaults each time, so grabbing, display text and logging all
 * see what setShortcut or a hand edit stored. Grab outcomes reach noteOutcome both directly after
 * a grab or resume and through each grab's outcomeChanged signal; it logs them, tells the
 * permissions manager and emits grabOutcomeChanged. A recorder counter suspends every grab on the
 * first start and brings them back on the last stop.
 */
#include "app/GlobalShortcuts.h"

#include "app/PermissionsManager.h"
#include "common/Log.h"
#include "common/UserDefaults.h"

// The defaults are held by reference and must outlive this object; the permissions manager is held
// in a QPointer, which becomes null when that object is deleted.
GlobalShortcuts::GlobalShortcuts(UserDefaults &defaults, ShortcutFactory makeShortcut, PermissionsManager *permissions,
                                 QObject *parent)
    : QObject(parent), m_defaults(defaults), m_makeShortcut(std::move(makeShortcut)), m_permissions(permissions)
{
}

GlobalShortcuts::~GlobalShortcuts()
{
    // Let the desktop have its keys back before the grabs go.
    for (auto &[text, entry] : m_entries) {
        if (entry.grab)
            entry.grab->release();
    }
}

QString GlobalShortcuts::defaultsKey(const ShortcutName &name)
{
    // Example: the name text "toggleRecording" is stored under "qm.shortcut.toggleRecording".
    return QStringLiteral("qm.shortcut.") + name.text;
}

void GlobalShortcuts::writeDefaultOnFirstUse(const ShortcutName &name)
{
    const QString key = defaultsKey(name);
    // Only a missing key is filled. The empty string a clear leaves counts as present, so a
    // cleared chord never comes back; a name with no default chord stores an empty string.
    if (!m_defaults.contains(key))
        m_defaults.setValue(key, name.defaultChord ? name.defaultChord->toString() : QString());
}

std::optional<KeyChord> GlobalShortcuts::shortcut(const ShortcutName &name)
{
    writeDefaultOnFirstUse(name);
    const QString key = defaultsKey(name);
    const std::optional<QString> text = m_defaults.stringValue(key);
    if (!text) {
        Log::hotkey().error("stored chord for %1 is not text — treated as none", Log::pub(name.text));
        return std::nullopt;
    }
    // Empty text is the cleared state and is not logged as an error.
    if (text->isEmpty())
        return std::nullopt;
    const std::optional<KeyChord> chord = KeyChord::fromString(*text);
    if (!chord) {
        Log::hotkey().error("stored chord for %1 cannot be read — treated as none", Log::pub(name.text));
        return std::nullopt;
    }
    // Held to the recorder's rule: a hand-edited "Shift+A" would take that key from every program.
    if (!chord->isGlobal()) {
        Log::hotkey().error("stored chord %1 for %2 holds no Super, Ctrl or Alt — treated as none",
                            Log::pub(chord->toString()), Log::pub(name.text));
        return std::nullopt;
    }
    return chord;
}

std::optional<QString> GlobalShortcuts::displayText(const ShortcutName &name)
{
    const std::optional<KeyChord> chord = shortcut(name);
    if (!chord)
        return std::nullopt;
    return chord->toString();
}

void GlobalShortcuts::setShortcut(const ShortcutName &name, const std::optional<KeyChord> &chord)
{
    // A chord that fails isGlobal is stored as cleared, the same as passing none.
    const std::optional<KeyChord> valid = chord && chord->isGlobal() ? chord : std::nullopt;
    m_defaults.setValue(defaultsKey(name), valid ? valid->toString() : QString());
    Log::hotkey().notice("chord for %1 set to %2", Log::pub(name.text),
                         Log::pub(valid ? valid->toString() : QStringLiteral("(none)")));
    // The signal goes out before any regrab, so listeners hear of the change even for a name with
    // no grab.
    emit shortcutChanged(name.text);

    const auto found = m_entries.find(name.text);
    // For a name with no action, or whose grab could not be made, only the stored value changes.
    if (found == m_entries.end() || !found->second.grab)
        return;
    if (isRecorderActive())
        found->second.regrabWhenResumed = true;
    else
        grabStored(found->second);
}

void GlobalShortcuts::onKeyDown(const ShortcutName &name, std::function<void()> action)
{
    // operator[] creates the entry the first time; a later call replaces only the action and keeps
    // the existing grab and its connections.
    Entry &entry = m_entries[name.text];
    entry.name = name;
    entry.action = std::move(action);
    if (!entry.grab) {
        // A missing factory, or one that returns null, leaves the entry without a grab and reports
        // it as failed; a later onKeyDown asks the factory again.
        entry.grab = m_makeShortcut ? m_makeShortcut() : nullptr;
        if (!entry.grab) {
            Log::hotkey().error("no global shortcut service — %1 cannot be grabbed", Log::pub(name.text));
            noteOutcome(entry, GrabOutcome::failed);
            return;
        }
        const QString text = name.text;
        // The lambdas capture the name's text, not the entry, and look it up on each signal, so
        // they hold no reference into the map.
        connect(entry.grab.get(), &GlobalShortcut::pressed, this, [this, text] {
            const auto found = m_entries.find(text);
            if (found == m_entries.end() || !found->second.action)
                return;
            Log::hotkey().debug("key-down of %1", Log::pub(text));
            // A copy: the action may register another one.
            const std::function<void()> registered = found->second.action;
            registered();
        });
        connect(entry.grab.get(), &GlobalShortcut::outcomeChanged, this, [this, text](GrabOutcome outcome) {
            if (const auto found = m_entries.find(text); found != m_entries.end())
                noteOutcome(found->second, outcome);
        });
    }
    // A name registered during recording is suspended at once, and its grab waits for the last
    // recorderStopped.
    if (isRecorderActive()) {
        entry.regrabWhenResumed = true;
        entry.grab->suspend();
        return;
    }
    grabStored(entry);
}

GlobalShortcuts::GrabOutcome GlobalShortcuts::grabOutcome(const ShortcutName &name) const
{
    const auto found = m_entries.find(name.text);
    if (found == m_entries.end())
        return GrabOutcome::nothingToGrab;
    // Registered, but there is no service to grab with.
    if (!found->second.grab)
        return GrabOutcome::failed;
    return found->second.grab->outcome();
}

std::optional<QString> GlobalShortcuts::grabbedText(const ShortcutName &name)
{
    // Only a grabbed chord is shown; taken, failed and nothingToGrab all give none.
    if (grabOutcome(name) != GrabOutcome::grabbed)
        return std::nullopt;
    return displayText(name);
}

void GlobalShortcuts::retryRefusedGrabs()
{
    if (isRecorderActive())
        return;
    for (auto &[text, entry] : m_entries) {
        if (!entry.grab)
            continue;
        const GrabOutcome outcome = entry.grab->outcome();
        // Held entries and entries with nothing to grab are left alone; taken or failed ones are
        // grabbed again with the chord stored now.
        if (outcome == GrabOutcome::taken || outcome == GrabOutcome::failed) {
            Log::hotkey().info("trying %1 again", Log::pub(entry.name.text));
            grabStored(entry);
        }
    }
}

void GlobalShortcuts::grabStored(Entry &entry)
{
    // The flag is cleared first, so a put-off regrab happens once; the grab gets the chord read
    // afresh from the defaults.
    entry.regrabWhenResumed = false;
    noteOutcome(entry, entry.grab->grab(shortcut(entry.name)));
}

void GlobalShortcuts::noteOutcome(Entry &entry, GrabOutcome outcome)
{
    // The chord text is read from the defaults when the outcome is logged.
    const QString chord = displayText(entry.name).value_or(QStringLiteral("(none)"));
    switch (outcome) {
    case GrabOutcome::grabbed:
        Log::hotkey().info("%1 grabbed as %2", Log::pub(entry.name.text), Log::pub(chord));
        break;
    case GrabOutcome::taken:
        Log::hotkey().error("%1 not grabbed — %2 is held by another program", Log::pub(entry.name.text), Log::pub(chord));
        break;
    case GrabOutcome::failed:
        Log::hotkey().error("%1 not grabbed — %2 could not be grabbed on this desktop", Log::pub(entry.name.text),
                            Log::pub(chord));
        break;
    case GrabOutcome::nothingToGrab:
        Log::hotkey().notice("%1 has no chord — nothing grabbed", Log::pub(entry.name.text));
        break;
    }
    // The manager hears of every outcome, with true only for grabbed; it is skipped when no
    // manager was given or it has been deleted.
    if (m_permissions)
        m_permissions->reportHotKeyGrab(outcome == GrabOutcome::grabbed);
    emit grabOutcomeChanged(entry.name.text, outcome);
}

void GlobalShortcuts::recorderStarted()
{
    // Post-increment: grabs are suspended only when the count goes from 0 to 1, and nested starts
    // just count. The signal is emitted on every start.
    if (m_activeRecorders++ == 0) {
        for (auto &[text, entry] : m_entries) {
            if (entry.grab)
                entry.grab->suspend();
        }
    }
    emit recorderActiveChanged(true);
}

void GlobalShortcuts::recorderStopped()
{
    // A stop without a matching start leaves the count at zero and emits nothing.
    if (m_activeRecorders == 0)
        return;
    if (--m_activeRecorders == 0) {
        for (auto &[text, entry] : m_entries) {
            if (!entry.grab)
                continue;
            // On the last stop, an entry whose chord changed meanwhile grabs the stored chord
            // afresh, and any other entry resumes; either way the outcome goes through
            // noteOutcome.
            if (entry.regrabWhenResumed)
                grabStored(entry);
            else
                noteOutcome(entry, entry.grab->resume());
        }
    }
    emit recorderActiveChanged(false);
}
