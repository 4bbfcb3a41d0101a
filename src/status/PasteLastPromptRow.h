#pragma once

#include "status/PanelRow.h"

#include <QColor>

class RecentPromptStore;

// The tray panel's "Paste last prompt" row: the newest prompt's title on a second line, and a
// click that puts that prompt's text on the clipboard (nothing is pasted anywhere: the row only
// fills the clipboard). Greyed, never highlighted and inert while the history is empty.
class PasteLastPromptRow : public PanelRow
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Paste last prompt");
    static inline const QString shortcutHint = QStringLiteral("Ctrl+Super+V");
    static inline const QString emptyText = QStringLiteral("No prompts yet");
    static inline const QString unreadableText = QStringLiteral("History could not be read");

    struct Colors
    {
        QColor title;
        QColor hint;
        QColor subtitle;
        QColor background; // transparent: no highlight

        bool operator==(const Colors &) const = default;
    };
    static Colors colorsFor(bool empty, bool hovered);

    explicit PasteLastPromptRow(RecentPromptStore &recentPrompts, QWidget *parent = nullptr);

    bool hasNoPrompt() const;
    // The second line: the newest title, or "No prompts yet" ("History could not be read" while the
    // history file could not be read: an empty list then says nothing of the saved prompts).
    QString subtitle() const;
    Colors colors() const { return colorsFor(hasNoPrompt(), isHovered()); }
    // Copies the newest prompt's text to the clipboard, replacing what was there, and says so with
    // copied(); nothing when the history is empty.
    void pasteLastPrompt();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void copied();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    RecentPromptStore &m_recentPrompts;
};
