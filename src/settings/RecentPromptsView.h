#pragma once

#include <QWidget>

class BalancedLabel;
class ElidedText;
class LongPlainTextView;
class QLabel;
class QListWidget;
class QStackedWidget;
class RecentPromptsBrowserModel;
class RecentPromptStore;
class SettingsButton;
class TextLabel;
class WarningNotice;
struct SettingsServices;

// The Recent Prompts page: the saved prompts in a list at the left and the selected one at the
// right, where it is copied or deleted; a placeholder when the history is empty. While the history
// file could not be read (it is tried again at each opening), why is said in place of the
// placeholder, or above the list when this run has added prompts; after a clear, that its prompts
// go once it can be read. Once such a file was set aside, where it was kept is said above the
// page until a clear. Titles and prompts are shown as plain text.
class RecentPromptsView : public QWidget
{
    Q_OBJECT
public:
    explicit RecentPromptsView(const SettingsServices &services, QWidget *parent = nullptr);

    RecentPromptsBrowserModel &model() const { return *m_model; }
    bool showsPlaceholder() const;
    bool showsUnreadableHistory() const;
    // The notice above the list that the saved history could not be read; hidden otherwise.
    WarningNotice *unreadableNotice() const { return m_unreadNotice; }
    QListWidget *list() const { return m_list; }
    SettingsButton *copyButton() const { return m_copy; }
    SettingsButton *deleteButton() const { return m_delete; }
    LongPlainTextView *promptText() const { return m_prompt; }
    ElidedText *detailTitle() const { return m_title; }
    TextLabel *detailDate() const { return m_date; }

    // The least height at `width`: the notices' lines, and the prompt's title, date and buttons
    // whole; the list and the prompt give way to them.
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildList();
    void showPage();
    // Each row as tall as its title's lines at the list's width (one or two) and the age below.
    void fitRows();
    void showSelection();

    RecentPromptsBrowserModel *m_model;
    RecentPromptStore *m_store;
    QStackedWidget *m_pages;
    QListWidget *m_list;
    QStackedWidget *m_detailPages;
    ElidedText *m_title;
    TextLabel *m_date;
    SettingsButton *m_copy;
    SettingsButton *m_delete;
    LongPlainTextView *m_prompt;
    BalancedLabel *m_unreadableReason;
    WarningNotice *m_unreadNotice;
    QLabel *m_saveProblem;
};
