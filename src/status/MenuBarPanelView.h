#pragma once

#include "platform/Microphone.h"
#include "status/MicrophoneMenu.h"
#include "status/PanelKeyboard.h"
#include "status/RowTrailing.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class CheckForUpdatesView;
class MenuRow;
class PanelRow;
class PasteLastPromptRow;
class QScrollArea;
class RecentPromptStore;
class UpdaterViewModel;
class DesktopCompositing;
class WindowShape;

// The tray panel: a 260 px column with the header, "Open Lumko", the update row, the paste row,
// "Recent Prompts", the recording row, the microphone and hot-key rows, help and feedback,
// "Preferences…" and the quit row. Each row runs the application's action for it (an action not
// given does nothing) and closes the panel; the microphone row opens a submenu of the microphones.
// While the panel is open it holds the keyboard: the shortcut texts it shows work, the arrows move
// a highlight over the rows that can run (scrolled into view where the panel is lower than its
// rows), Return or Space runs it, Escape closes the panel.
class MenuBarPanelView : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> openSettings; // brings the application forward, opens the settings
        std::function<void()> quit;
        std::function<void()> openRecentPrompts; // the settings, on their Recent Prompts page
        std::function<void()> openHotkeySetting; // the settings, on the hot-key row
        std::function<void()> openHelpCenter;    // the product's website
        std::function<void()> sendFeedback;      // a new feedback mail
        // The microphones to offer now ("System Default" first), and the entry to check: the one
        // the next recording reads.
        std::function<QList<MicrophoneMenu::Entry>()> microphones;
        std::function<QString()> chosenMicrophone;
        std::function<void(const QString &id)> chooseMicrophone; // stores the user's pick
        // Calls `changed` whenever the microphones change, for as long as the handle lives; the
        // submenu holds one while it is open.
        std::function<std::unique_ptr<DeviceWatch>(std::function<void()> changed)> watchMicrophones;
    };

    static constexpr int kWidth = 260;

    static inline const QString openLumkoLabel = QStringLiteral("Open Lumko");
    static inline const QString recentPromptsLabel = QStringLiteral("Recent Prompts");
    static inline const QString microphoneLabel = QStringLiteral("Microphone");
    static inline const QString hotkeyLabel = QStringLiteral("Hotkey…");
    static inline const QString helpCenterLabel = QStringLiteral("Help Center");
    static inline const QString sendFeedbackLabel = QStringLiteral("Send feedback");
    static inline const QString preferencesLabel = QStringLiteral("Preferences…");
    static inline const QString preferencesHint = QStringLiteral("Ctrl+,");
    static inline const QString quitLabel = QStringLiteral("Quit Lumko");
    static inline const QString quitHint = QStringLiteral("Ctrl+Q");

    // `compositing`: the desktop's, which must outlive the panel; none means always composited.
    MenuBarPanelView(AppState &appState, RecentPromptStore &recentPrompts, UpdaterViewModel &updater, Actions actions,
                     bool highlightRecentPrompts = false, QWidget *parent = nullptr,
                     const DesktopCompositing *compositing = nullptr);

    MenuRow *recordingRow() const { return m_recordingRow; }
    PasteLastPromptRow *pasteLastPromptRow() const { return m_pasteRow; }
    CheckForUpdatesView *updateRow() const { return m_updateRow; }
    // The menu row with this label (the recording row under its current label), or null.
    MenuRow *row(const QString &label) const;

    // The recording row's hint: the recording hot key's chord ("Super+Shift+R"); none hides it.
    // While the panel is open that chord runs the row.
    void setRecordingHotKeyHint(const std::optional<QString> &hint);

    // The microphone submenu (made on first opening; null before).
    MicrophoneMenu *microphoneMenu() const { return m_microphoneMenu; }
    // The row the keyboard highlight (or the pointer) is on, or null.
    PanelRow *highlightedRow() const;

    // Runs the settings action, then closes the panel.
    void openSettings();
    // Opens the microphone submenu beside its row, on the chosen microphone. While open it follows
    // the microphones coming and going.
    void openMicrophoneMenu();
    void quit();
    // Hides the panel's window.
    void closeMenuBarPanel();
    // Without a compositor the panel is cut to its rounded outline.
    bool isComposited() const;

    // As high as all its rows; shown lower, the rows scroll.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshRecordingRow();
    void recordingRowClicked();
    MenuRow *addRow(const QString &label, const RowTrailing &trailing, bool forceSelected = false);
    // Adds the row to the column and to the keyboard's rows.
    void addPanelRow(PanelRow *row);
    // Runs the action, then closes the panel (the action opens a window of its own or the browser).
    void runAndClose(const std::function<void()> &action);
    void setHighlight(std::optional<int> index);
    // Lists the microphones as they are now, keeping the entry the keyboard is on where it is still listed.
    void fillMicrophoneMenu();
    // Stores a pick of a microphone that is still there.
    void pickMicrophone(const QString &id);
    QPoint microphoneMenuTopLeft() const;
    void runCommand(PanelKeyboard::Command command);

    AppState &m_appState;
    Actions m_actions;
    std::optional<QString> m_recordingHotKeyHint;
    std::optional<KeyChord> m_recordingHotKey; // the hint's chord
    MenuRow *m_recordingRow = nullptr;
    PasteLastPromptRow *m_pasteRow = nullptr;
    CheckForUpdatesView *m_updateRow = nullptr;
    MenuRow *m_microphoneRow = nullptr;
    MicrophoneMenu *m_microphoneMenu = nullptr;
    std::unique_ptr<DeviceWatch> m_microphoneWatch; // while the submenu is open
    // The clickable rows, top to bottom, and the one highlighted.
    QList<PanelRow *> m_rows;
    std::optional<int> m_highlight;
    QScrollArea *m_scroll;
    WindowShape *m_shape;
};
