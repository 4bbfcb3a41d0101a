/*
 * Builds the result pill. The header holds the status icon, Copy, the View/Hide toggle and
 * dismiss. Only a content made expanded also gets the prompt block: the no-narration notice, a
 * caption row with Show more, and the highlighted Markdown view. Expansion is fixed at
 * construction, and a toggle press only emits toggleExpandRequested. setRoom and changes to the
 * notice both lead to applyRoom, which fits the pane's width and the prompt area's height to the
 * room, settling layouts first so that size hints are current. Copy starts a timed confirmation,
 * and one animation drives the button's colours and label cross-fade.
 */
#include "status/ResultPillContent.h"

#include "common/TimerSource.h"
#include "status/CapsuleButton.h"
#include "status/HighlightedMarkdownView.h"
#include "status/HoverDiscButton.h"
#include "status/RoundedPane.h"
#include "status/TextButton.h"
#include "widgets/BalancedLabel.h"
#include "widgets/Easing.h"
#include "widgets/FilledRect.h"
#include "widgets/FlexibleSpace.h"
#include "widgets/FocusRingOverlay.h"
#include "widgets/Palette.h"
#include "widgets/SymbolView.h"
#include "widgets/TextLabel.h"
#include "widgets/UiFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {
const QString kNoNarrationNotice = QStringLiteral(
    "No narration detected — this prompt was generated from your screen alone. For a sharper result, record again and describe what you want.");
constexpr int kPaneInset = 20; // the pane's margin inside the expanded pill, left and right
} // namespace

ResultPillContent::ResultPillContent(bool expanded, const QString &markdown, bool noNarration, QWidget *parent,
                                     std::chrono::milliseconds copyConfirmation, TimerSource *timers)
    : QWidget(parent), m_expanded(expanded), m_noNarration(noNarration),
      m_timers(timers ? *timers : TimerSource::system()), m_copyConfirmation(copyConfirmation),
      m_copyAnimation(new QVariantAnimation(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    // A collapsed content never gets this block, so m_markdownView, m_pane, m_notice and
    // m_showMore stay null. The code that uses them is reached only past a null check or an
    // m_expanded check.
    if (m_expanded)
        column->addWidget(makePromptBlock(markdown));
    // Applies the constructor's flag directly. setNoNarration would return early here, because the
    // flag is already stored.
    applyNoNarration();

    m_copyAnimation->setDuration(150);
    m_copyAnimation->setEasingCurve(Easing::easeInOut());
    // The animated value is the copied look's progress: 0 means the plain Copy look, 1 means the
    // green Copied look.
    connect(m_copyAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { applyCopyLook(value.toReal()); });
}

ResultPillContent::~ResultPillContent() = default;

QWidget *ResultPillContent::makeHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(0);

    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    // The checkmark is only the starting symbol; applyNoNarration sets the symbol and colour at
    // once.
    m_statusIcon = new SymbolView(SystemSymbol::Name::checkmarkCircleFill, 14, QFont::Normal, Palette::green(), header);
    m_statusIcon->setObjectName(QStringLiteral("statusIcon"));
    status->addWidget(m_statusIcon, 0, Qt::AlignVCenter);
    status->addWidget(new TextLabel(QStringLiteral("Prompt ready"), UiFont::system(13, QFont::Medium), Palette::textPrimary(), header), 0,
                      Qt::AlignVCenter);
    row->addLayout(status);

    FlexibleSpace::add(row, 24);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(12);
    const CapsuleButton::Look copyLook{11, QFont::DemiBold, UiFont::system(13, QFont::DemiBold), 5, 14, 7};
    m_copy = new CapsuleButton(copyLook, SystemSymbol::Name::docOnDoc, QStringLiteral("Copy"), Palette::white(), Palette::ink(), header);
    m_copy->setObjectName(QStringLiteral("copyButton"));
    controls->addWidget(m_copy, 0, Qt::AlignVCenter);

    TextButton::Look toggleLook;
    toggleLook.symbolSize = 9;
    toggleLook.symbolWeight = QFont::DemiBold;
    toggleLook.symbolAfterTitle = true;
    // Title and chevron name what a press asks for: Hide with an up chevron when expanded, View
    // with a down chevron when collapsed.
    m_toggle = new TextButton(m_expanded ? SystemSymbol::Name::chevronUp : SystemSymbol::Name::chevronDown,
                              m_expanded ? QStringLiteral("Hide") : QStringLiteral("View"), toggleLook, header);
    m_toggle->setObjectName(QStringLiteral("toggleExpandButton"));
    controls->addWidget(m_toggle, 0, Qt::AlignVCenter);

    controls->addWidget(new FilledRect(Palette::hairline(), 1, 20, header), 0, Qt::AlignVCenter);

    m_dismiss = new HoverDiscButton(header);
    m_dismiss->setObjectName(QStringLiteral("dismissButton"));
    controls->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    row->addLayout(controls);

    connect(m_copy, &QAbstractButton::clicked, this, &ResultPillContent::onCopyClicked);
    connect(m_toggle, &QAbstractButton::clicked, this, &ResultPillContent::toggleExpandRequested);
    connect(m_dismiss, &QAbstractButton::clicked, this, &ResultPillContent::dismissRequested);
    return header;
}

QWidget *ResultPillContent::makePromptBlock(const QString &markdown)
{
    auto *block = new QWidget(this);
    // The block never widens the content: the pane overflows a frame that is still growing.
    block->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *centre = new QHBoxLayout(block);
    centre->setContentsMargins(kPaneInset, 0, kPaneInset, 20);
    centre->setSpacing(0);

    auto *pane = new RoundedPane(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.4f), 12, block);
    pane->setObjectName(QStringLiteral("promptPane"));
    // This is 760 minus both 20-pixel insets, so 720, until applyRoom narrows it for a smaller
    // room.
    pane->setFixedWidth(kExpandedWidth - 2 * kPaneInset);
    m_pane = pane;
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_notice = new QWidget(pane);
    m_notice->setObjectName(QStringLiteral("noNarrationNotice"));
    auto *noticeColumn = new QVBoxLayout(m_notice);
    noticeColumn->setContentsMargins(0, 0, 0, 0);
    noticeColumn->setSpacing(0);
    auto *noticeRow = new QHBoxLayout;
    noticeRow->setContentsMargins(20, 12, 20, 12);
    noticeRow->setSpacing(8);
    noticeRow->addWidget(new SymbolView(SystemSymbol::Name::exclamationmarkTriangleFill, 11, QFont::Normal, Palette::amber(), m_notice), 0,
                         Qt::AlignTop);
    auto *noticeText = new BalancedLabel(kNoNarrationNotice, m_notice);
    noticeText->setTextFormat(Qt::PlainText);
    noticeText->setFont(UiFont::system(12));
    QPalette p = noticeText->palette();
    p.setColor(QPalette::WindowText, Palette::textSecondary());
    noticeText->setPalette(p);
    noticeRow->addWidget(noticeText, 1, Qt::AlignTop);
    noticeColumn->addLayout(noticeRow);
    noticeColumn->addWidget(new FilledRect(Palette::hairline(), -1, 1, m_notice));
    column->addWidget(m_notice);

    auto *caption = new QHBoxLayout;
    caption->setContentsMargins(20, 16, 20, 12);
    caption->setSpacing(6);
    caption->addWidget(new SymbolView(SystemSymbol::Name::docText, 10, QFont::Normal, Palette::textTertiary(), pane), 0, Qt::AlignVCenter);
    QFont captionFont = UiFont::system(10, QFont::DemiBold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    caption->addWidget(new TextLabel(QStringLiteral("STRUCTURED PROMPT · MARKDOWN"), captionFont, Palette::textTertiary(), pane), 0,
                       Qt::AlignVCenter);
    caption->addStretch(1);
    TextButton::Look showMoreLook;
    showMoreLook.symbolSize = 8; // the caption's size, so the row keeps its height
    showMoreLook.symbolWeight = QFont::DemiBold;
    showMoreLook.titleSize = 10;
    showMoreLook.symbolAfterTitle = true;
    m_showMore = new TextButton(SystemSymbol::Name::chevronDown, QStringLiteral("Show more"), showMoreLook, pane);
    m_showMore->setObjectName(QStringLiteral("showMoreButton"));
    caption->addWidget(m_showMore, 0, Qt::AlignVCenter);
    column->addLayout(caption);
    column->addWidget(new FilledRect(Palette::hairline(), -1, 1, pane));

    m_markdownView = new HighlightedMarkdownView(markdown, pane);
    m_markdownView->setObjectName(QStringLiteral("markdownView"));
    m_markdownView->setPadding(24, 20);
    // The area starts at the full 420 pixels; applyRoom lowers it when the room is short.
    m_markdownView->setFixedHeight(kPromptAreaHeight);
    FocusRingOverlay::attach(m_markdownView, 12); // the pane's corners, which it fills at the bottom
    column->addWidget(m_markdownView);
    connect(m_showMore, &QAbstractButton::clicked, this, [this] {
        m_markdownView->showMore();
        applyShowMore();
    });
    // Show more is visible only while the view reports more to show. It is checked again after
    // each press and each new text.
    applyShowMore();

    centre->addWidget(pane);
    return block;
}

QSize ResultPillContent::sizeHint() const
{
    QSize size = QWidget::sizeHint();
    if (m_expanded)
        size.setWidth(std::min(kExpandedWidth, m_room.width()));
    return size;
}

void ResultPillContent::setRoom(const QSize &room)
{
    // An equal room causes no relayout.
    if (room == m_room)
        return;
    m_room = room;
    applyRoom();
}

void ResultPillContent::applyRoom()
{
    // A collapsed content has no pane or view to fit.
    if (!m_expanded)
        return;
    const int width = std::min(kExpandedWidth, m_room.width());
    // max(0, …) keeps the width from going negative for a room narrower than the two insets, that
    // is 40 pixels.
    m_pane->setFixedWidth(std::max(0, width - 2 * kPaneInset));
    settleLayouts(m_pane);
    // What the prompt's area leaves of the content's height at that width (the notice wraps in it).
    const int whole = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    // minimumHeight equals the fixed height set earlier, so rest is everything except the prompt's
    // area. For a room of 600×500, where the content is 520 high at 600 with a 420 area, rest is
    // 100 and the area gets 500 − 100 = 400.
    const int rest = whole - m_markdownView->minimumHeight();
    // In a very low room the area stops at 80 and the content exceeds the room. In a tall room it
    // stays at 420.
    m_markdownView->setFixedHeight(std::clamp(m_room.height() - rest, kMinimumPromptAreaHeight, kPromptAreaHeight));
    // The layouts are settled again so that updateGeometry announces the height just set, not the
    // previous one.
    settleLayouts(m_markdownView);
    updateGeometry();
}

void ResultPillContent::settleLayouts(QWidget *changed)
{
    // Settled now, so the content's size hint includes the change before anyone asks for it, not
    // only after the next pass of the event loop.
    for (QWidget *w = changed->parentWidget(); w && w != parentWidget(); w = w->parentWidget()) {
        // The walk runs from the changed widget's parent up to and including this content,
        // bottom-up, so each layout reads hints its children have just updated. A widget without a
        // layout still gets updateGeometry.
        if (w->layout()) {
            w->layout()->invalidate();
            w->layout()->activate();
        }
        w->updateGeometry();
    }
}

void ResultPillContent::setMarkdown(const QString &markdown)
{
    // A collapsed content has no view, so the text is dropped.
    if (!m_markdownView)
        return;
    m_markdownView->setMarkdownText(markdown);
    applyShowMore();
}

void ResultPillContent::applyShowMore()
{
    m_showMore->setVisible(m_markdownView->hasMore());
}

void ResultPillContent::setNoNarration(bool noNarration)
{
    if (noNarration == m_noNarration)
        return;
    m_noNarration = noNarration;
    applyNoNarration();
}

void ResultPillContent::applyNoNarration()
{
    // With no narration the status is an amber exclamation mark, otherwise a green checkmark.
    m_statusIcon->setName(m_noNarration ? SystemSymbol::Name::exclamationmarkCircleFill : SystemSymbol::Name::checkmarkCircleFill);
    m_statusIcon->setColor(m_noNarration ? Palette::amber() : Palette::green());
    // A collapsed content has no notice, so only the icon changes.
    if (!m_notice)
        return;
    m_notice->setVisible(m_noNarration);
    // Settled first, so that applyRoom measures the content with the notice shown or hidden as it
    // now is.
    settleLayouts(m_notice);
    // The notice takes its height from the prompt's area where the room is short.
    applyRoom();
}

void ResultPillContent::onCopyClicked()
{
    // copyRequested is emitted before the look changes. The clipboard work belongs to whoever
    // listens.
    emit copyRequested();
    setDidCopy(true);
    // A new timer on each press cancels the pending reset.
    m_copyReset = m_timers.repeating(m_copyConfirmation, [this] {
        // The handle is cleared before the look reverts, so m_copyReset is empty once the
        // confirmation has ended.
        m_copyReset.reset();
        setDidCopy(false);
    });
}

void ResultPillContent::setDidCopy(bool didCopy)
{
    // A press while Copied is already shown leaves the look and animation alone; only the reset
    // timer starts over.
    if (didCopy == m_didCopy)
        return;
    m_didCopy = didCopy;
    // Colours, symbol and title change together: the label cross-fades as the colours fade.
    m_copy->crossfadeTo(didCopy ? SystemSymbol::Name::checkmark : SystemSymbol::Name::docOnDoc,
                        didCopy ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_copyAnimation->stop();
    // Starting from m_copyProgress rather than 0 or 1 lets a reversal in the middle of a fade
    // continue from the colours shown.
    m_copyAnimation->setStartValue(m_copyProgress);
    m_copyAnimation->setEndValue(didCopy ? 1.0 : 0.0);
    m_copyAnimation->start();
}

void ResultPillContent::applyCopyLook(qreal progress)
{
    // How far this fade has come, whichever way it runs and wherever the last one stopped.
    const qreal from = m_copyAnimation->startValue().toReal();
    const qreal to = m_copyAnimation->endValue().toReal();
    // A reset at progress 0.6 runs from 0.6 to 0, so at 0.3 the cross-fade is (0.3 − 0.6) / (0 −
    // 0.6) = 0.5. Equal ends would divide by zero, so they count as finished.
    m_copy->setCrossfadeProgress(to == from ? 1.0 : (progress - from) / (to - from));
    m_copyProgress = progress;
    // At progress 0 the button is white with ink text; at 1 it is green with white text.
    m_copy->setFill(Palette::mix(Palette::white(), Palette::green(), progress));
    m_copy->setForeground(Palette::mix(Palette::ink(), Palette::white(), progress));
}
