#pragma once

#include "settings/SettingsServices.h"

#include <QWidget>

#include <optional>

class AboutSupportSection;
class APIAuthSection;
class AppBehaviorSection;
class CaptureSection;
class HistorySection;
class OutputModeSection;
class QScrollArea;
class QVBoxLayout;
class RecentPromptsView;
class SettingsSaveNotice;
class SettingsSubpage;
class UnreadSettingsNotice;

// The whole content of the settings window: the header, the notice that the saved settings could
// not be read at start, the notice that the settings could not be saved while that is so, and
// under them either the root page (the six sections in a scrolling column) or the Recent Prompts
// page. The page that is not shown does not exist: returning to the root page builds its sections
// anew (an uncommitted key edit is gone and the key is read again), and each opening of Recent
// Prompts starts with the newest prompt.
// The keyboard lands on the new page where it shows: back from Recent Prompts, on the row that led
// there, with the root page scrolled as it was left. Ctrl+W closes the window, and so does Escape
// on the root page (on Recent Prompts it goes back); a tooltip or pop-up open over the window
// takes Escape first.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    enum class Route { root, recentPrompts };

    static constexpr int kWidth = 720;
    static constexpr int kMinimumHeight = 400;

    explicit SettingsView(SettingsServices services, QWidget *parent = nullptr);

    Route route() const { return m_route; }
    void setRoute(Route route);
    // The root page scrolled to the "Global Hotkey" row, with the keyboard on its control.
    void showHotkeyRow();

    // The sections of the root page (null on the Recent Prompts page).
    APIAuthSection *apiAuthSection() const { return m_apiAuth; }
    CaptureSection *captureSection() const { return m_capture; }
    OutputModeSection *outputModeSection() const { return m_outputMode; }
    HistorySection *historySection() const { return m_history; }
    AppBehaviorSection *appBehaviorSection() const { return m_appBehavior; }
    AboutSupportSection *aboutSupportSection() const { return m_aboutSupport; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The Recent Prompts page (null on the root page).
    SettingsSubpage *subpage() const { return m_subpage; }
    RecentPromptsView *recentPromptsView() const { return m_recentPrompts; }
    // Shown for the whole run when the saved settings could not be read at start.
    UnreadSettingsNotice *unreadSettingsNotice() const { return m_unreadNotice; }

    const SettingsServices &services() const { return m_services; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildPage();
    void focusNewPage();
    void showSaveProblem();

    SettingsServices m_services;
    Route m_route = Route::root;
    QVBoxLayout *m_layout;
    UnreadSettingsNotice *m_unreadNotice;
    SettingsSaveNotice *m_saveNotice;
    QWidget *m_page = nullptr;
    QScrollArea *m_scroll = nullptr;
    APIAuthSection *m_apiAuth = nullptr;
    CaptureSection *m_capture = nullptr;
    OutputModeSection *m_outputMode = nullptr;
    HistorySection *m_history = nullptr;
    AppBehaviorSection *m_appBehavior = nullptr;
    AboutSupportSection *m_aboutSupport = nullptr;
    SettingsSubpage *m_subpage = nullptr;
    RecentPromptsView *m_recentPrompts = nullptr;
    // The stored key as the last root page knew it, kept while Recent Prompts is shown.
    std::optional<QString> m_knownStoredKey;
    // Where the root page was scrolled when it was left for Recent Prompts.
    int m_rootScrollPosition = 0;
};
