#pragma once

#include "status/RowTrailing.h"

#include <QWidget>

#include <functional>
#include <optional>

class AppState;
class CheckForUpdatesView;
class MenuRow;
class PasteLastPromptRow;
class RecentPromptStore;
class UpdaterViewModel;

// The tray panel: a 260 px column with the header, "Open Lumko", the update row, the paste row,
// "Recent Prompts", the recording row, the microphone and hot-key rows, help and feedback,
// "Preferences…" and the quit row. Rows whose action is not built do nothing when clicked; the
// shortcut texts are hints only (the panel registers no shortcut).
class MenuBarPanelView : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> openSettings; // brings the application forward, opens the settings
        std::function<void()> quit;
    };

    static constexpr int kWidth = 260;
    static constexpr int kVerticalPadding = 4;
    static constexpr qreal kCornerRadius = 10;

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

    MenuBarPanelView(AppState &appState, RecentPromptStore &recentPrompts, UpdaterViewModel &updater, Actions actions,
                     bool highlightRecentPrompts = false, QWidget *parent = nullptr);

    MenuRow *recordingRow() const { return m_recordingRow; }
    PasteLastPromptRow *pasteLastPromptRow() const { return m_pasteRow; }
    CheckForUpdatesView *updateRow() const { return m_updateRow; }
    // The menu row with this label (the recording row under its current label), or null.
    MenuRow *row(const QString &label) const;

    // The recording row's hint: the recording hot key's chord ("Super+Shift+R"); none hides it.
    void setRecordingHotKeyHint(const std::optional<QString> &hint);

    // Runs the settings action, then closes the panel.
    void openSettings();
    void quit();
    // Hides the panel's window.
    void closeMenuBarPanel();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshRecordingRow();
    void recordingRowClicked();
    MenuRow *addRow(const QString &label, const RowTrailing &trailing, bool forceSelected = false);

    AppState &m_appState;
    Actions m_actions;
    std::optional<QString> m_recordingHotKeyHint;
    MenuRow *m_recordingRow = nullptr;
    PasteLastPromptRow *m_pasteRow = nullptr;
    CheckForUpdatesView *m_updateRow = nullptr;
};
