#pragma once

#include <QWidget>

#include <chrono>
#include <memory>

class CapsuleButton;
class HighlightedMarkdownView;
class HoverDiscButton;
class QVariantAnimation;
class SymbolView;
class TextButton;
class TimerHandle;
class TimerSource;

// The pill with a finished prompt. Collapsed: a header row with "Prompt ready", Copy, View and a
// round dismiss button. Expanded (760 wide): the header above a pane with the prompt as highlighted
// Markdown in a 420-high scrolling area, with a notice when the run had no narration. Where the
// screen leaves less room, the expanded pill is as wide and as high as the room: the pane
// narrows and the prompt's area gets lower (it scrolls all the same).
// After Copy the button reads "Copied" on green until `copyConfirmation` after the last press.
// A long prompt is shown a part at a time, with "Show more" in the caption row (Copy takes the
// whole prompt all the same).
class ResultPillContent : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCopyConfirmation{1600};
    static constexpr int kExpandedWidth = 760;
    static constexpr int kPromptAreaHeight = 420;
    // The prompt's area is never lower than this, however small the room.
    static constexpr int kMinimumPromptAreaHeight = 80;

    // `timers`: where the copy confirmation's timer comes from (none: the system's); it must outlive
    // the content.
    ResultPillContent(bool expanded, const QString &markdown, bool noNarration, QWidget *parent = nullptr,
                      std::chrono::milliseconds copyConfirmation = kCopyConfirmation, TimerSource *timers = nullptr);
    ~ResultPillContent() override;

    void setMarkdown(const QString &markdown);
    void setNoNarration(bool noNarration);
    // The largest size the content may take (the room the screen has for the pill).
    void setRoom(const QSize &room);

    bool isExpanded() const { return m_expanded; }
    bool isShowingCopied() const { return m_didCopy; }
    std::chrono::milliseconds copyConfirmation() const { return m_copyConfirmation; }
    CapsuleButton *copyButton() const { return m_copy; }
    TextButton *toggleButton() const { return m_toggle; }
    HoverDiscButton *dismissButton() const { return m_dismiss; }
    SymbolView *statusIcon() const { return m_statusIcon; }
    HighlightedMarkdownView *markdownView() const { return m_markdownView; } // null when collapsed
    QWidget *notice() const { return m_notice; }                            // null when collapsed
    TextButton *showMoreButton() const { return m_showMore; }               // null when collapsed

    // Expanded, 760 wide or the room's width; it can be laid out narrower (its header follows a
    // growing frame) while the prompt pane keeps its width.
    QSize sizeHint() const override;

signals:
    void copyRequested();
    void toggleExpandRequested();
    void dismissRequested();

private:
    void onCopyClicked();
    void setDidCopy(bool didCopy);
    void applyCopyLook(qreal progress);
    void applyNoNarration();
    void applyShowMore();
    void applyRoom();
    // Lays out at once what changed in `changed` up to this content, so its size hint is current.
    void settleLayouts(QWidget *changed);
    QWidget *makeHeader();
    QWidget *makePromptBlock(const QString &markdown);

    const bool m_expanded;
    bool m_noNarration;
    bool m_didCopy = false;
    SymbolView *m_statusIcon = nullptr;
    CapsuleButton *m_copy = nullptr;
    TextButton *m_toggle = nullptr;
    HoverDiscButton *m_dismiss = nullptr;
    HighlightedMarkdownView *m_markdownView = nullptr;
    QWidget *m_pane = nullptr;
    QWidget *m_notice = nullptr;
    QSize m_room{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    TimerSource &m_timers;
    const std::chrono::milliseconds m_copyConfirmation;
    std::unique_ptr<TimerHandle> m_copyReset;
    TextButton *m_showMore = nullptr;
    QVariantAnimation *m_copyAnimation;
    qreal m_copyProgress = 0.0;
};
