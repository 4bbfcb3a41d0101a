#include "settings/RecentPromptsView.h"

#include "app/RecentPromptStore.h"
#include "common/Text.h"
#include "settings/DateTimeText.h"
#include "settings/RecentPromptsBrowserModel.h"
#include "settings/RelativeAge.h"
#include "settings/SaveProblemLabel.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsServices.h"
#include "widgets/WarningNotice.h"
#include "widgets/BalancedLabel.h"
#include "widgets/ContinuousRoundedRect.h"
#include "widgets/ElidedText.h"
#include "widgets/FilledRect.h"
#include "widgets/FocusRing.h"
#include "widgets/FocusRingOverlay.h"
#include "widgets/LongPlainTextView.h"
#include "widgets/Palette.h"
#include "widgets/SymbolView.h"
#include "widgets/TextLabel.h"
#include "widgets/UiFont.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The sidebar's rows draw no background of their own: the selected one sits on a faint rounded
// tint, and the current one carries the focus ring while the list has the keyboard.
class SidebarRowBackground : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const QRectF box = QRectF(option.rect).adjusted(0, 1, 0, -1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state.testFlag(QStyle::State_Selected))
            painter->fillPath(ContinuousRoundedRect::path(box, 6), Palette::withOpacity(Palette::white(), 0.14));
        if (option.state.testFlag(QStyle::State_HasFocus) && option.widget && FocusRing::shows(option.widget))
            FocusRing::paint(*painter, box, 6);
        painter->restore();
    }
};

QWidget *sidebarRow(const RecentPrompt &entry, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    // Any height beyond the lines' goes above and below them, never between title and age.
    layout->addStretch();
    layout->addWidget(new ElidedText(Text::directionIsolated(entry.title), UiFont::system(13), Palette::textPrimary(), 2, row));
    layout->addWidget(new TextLabel(RelativeAge::text(entry.timestamp), UiFont::system(11), Palette::textSecondary(), row));
    layout->addStretch();
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

// How far below the title's first baseline the button's label baseline lies, both drawn centred
// on their lines (the title's first line, the button's height).
int baselineOffset(const SettingsButton &button, const ElidedText &title)
{
    const QFontMetricsF label(button.font());
    const QFontMetricsF heading(title.font());
    const qreal labelBaseline = (button.sizeHint().height() - label.height()) / 2 + label.ascent();
    const qreal titleBaseline = (heading.lineSpacing() - heading.height()) / 2 + heading.ascent();
    return qRound(labelBaseline - titleBaseline);
}

QWidget *emptyState(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(12);
    layout->addStretch();
    layout->addWidget(new SymbolView(SystemSymbol::Name::tray, 36, QFont::Normal, Palette::textTertiary(), page), 0, Qt::AlignHCenter);
    layout->addWidget(new TextLabel(QStringLiteral("No prompts yet"), UiFont::system(15, QFont::DemiBold), Palette::textPrimary(), page), 0,
                      Qt::AlignHCenter);
    layout->addWidget(new TextLabel(QStringLiteral("Your recent prompts will appear here."), UiFont::system(12), Palette::textSecondary(),
                                    page),
                      0, Qt::AlignHCenter);
    layout->addStretch();
    page->setObjectName(QStringLiteral("emptyState"));
    return page;
}

// In place of the empty state while the history file could not be read: the prompts may well be
// there. `reason` takes the system's reason.
QWidget *unreadableState(BalancedLabel *&reason, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(40, 0, 40, 0);
    layout->setSpacing(12);
    layout->addStretch();
    layout->addWidget(new SymbolView(SystemSymbol::Name::exclamationmarkTriangleFill, 32, QFont::Normal, Palette::amber(), page), 0,
                      Qt::AlignHCenter);
    layout->addWidget(new TextLabel(QStringLiteral("The history could not be read"), UiFont::system(15, QFont::DemiBold),
                                    Palette::textPrimary(), page),
                      0, Qt::AlignHCenter);
    reason = new BalancedLabel(QString(), UiFont::system(12), Palette::textSecondary(), page); // a reason may name a long path
    reason->setObjectName(QStringLiteral("unreadableReason"));
    reason->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(reason);
    layout->addStretch();
    page->setObjectName(QStringLiteral("unreadableState"));
    return page;
}

// The notice once a history that could not be read was set aside for a new one.
QString keptText(const QString &keptAs)
{
    return QStringLiteral("Your earlier history could not be read; it was kept as %1. Only the prompts saved since are listed, "
                          "and Clear History deletes that file too.")
        .arg(WarningNotice::shownPath(keptAs));
}

// "permission denied" reads as a sentence of its own: "Permission denied".
QString sentence(const QString &text)
{
    return text.isEmpty() ? text : text.front().toUpper() + text.mid(1);
}
} // namespace

RecentPromptsView::RecentPromptsView(const SettingsServices &services, QWidget *parent)
    : QWidget(parent),
      m_model(new RecentPromptsBrowserModel(*services.recentPrompts, *services.timers, services.copyText, this)),
      m_store(services.recentPrompts)
{
    // A history that could not be read is tried again: the user may have mended the cause.
    m_store->retryRead();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    m_unreadNotice = new WarningNotice(QStringLiteral("unreadableHistoryReason"), this);
    m_unreadNotice->setObjectName(QStringLiteral("unreadableHistoryNotice"));
    outer->addWidget(m_unreadNotice);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);
    m_saveProblem = SaveProblemLabel::make(*services.recentPrompts, this);
    m_saveProblem->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_saveProblem);
    m_pages->addWidget(emptyState(m_pages));

    auto *split = new QSplitter(Qt::Horizontal, m_pages);
    split->setChildrenCollapsible(false);
    m_list = new QListWidget(split);
    m_list->setObjectName(QStringLiteral("promptList"));
    m_list->setMinimumWidth(220);
    m_list->setMaximumWidth(320);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows wrap their titles to the list's width: it never scrolls sideways.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setItemDelegate(new SidebarRowBackground(m_list));
    m_list->viewport()->installEventFilter(this);

    m_detailPages = new QStackedWidget(split);
    m_detailPages->setMinimumWidth(360);
    auto *noSelection = new QWidget(m_detailPages);
    auto *noSelectionLayout = new QVBoxLayout(noSelection);
    noSelectionLayout->addStretch();
    noSelectionLayout->addWidget(new TextLabel(QStringLiteral("Select a prompt"), UiFont::system(13), Palette::textSecondary(), noSelection),
                                 0, Qt::AlignHCenter);
    noSelectionLayout->addStretch();
    m_detailPages->addWidget(noSelection);

    auto *detail = new QWidget(m_detailPages);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(16, 16, 16, 16);
    detailLayout->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new ElidedText(QString(), UiFont::system(14, QFont::DemiBold), Palette::textPrimary(), 2, detail);
    m_title->setMinimumWidth(160);
    m_title->setObjectName(QStringLiteral("detailTitle"));
    m_date = new TextLabel(QString(), UiFont::system(11), Palette::textSecondary(), detail);
    titles->addWidget(m_title);
    titles->addWidget(m_date, 0, Qt::AlignLeft); // aligned: its fixed width does not cap the column's
    header->addLayout(titles, 1);
    m_copy = new SettingsButton(SettingsButton::Style::secondary, QStringLiteral("Copy"), detail);
    m_copy->setObjectName(QStringLiteral("copyPromptButton"));
    m_delete = new SettingsButton(SettingsButton::Style::destructive, QString(), detail);
    m_delete->setObjectName(QStringLiteral("deletePromptButton"));
    m_delete->setSymbol(SystemSymbol::Name::trash);
    m_delete->setToolTip(QStringLiteral("Delete this prompt"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_delete);
    // The header stands on the first text baseline: the title's first line and the buttons'
    // labels share one, whichever of the two has to move down for it.
    const int offset = baselineOffset(*m_copy, *m_title);
    titles->setContentsMargins(0, std::max(0, offset), 0, 0);
    buttons->setContentsMargins(0, std::max(0, -offset), 0, 0);
    header->addSpacing(8);
    header->addLayout(buttons);
    header->setAlignment(buttons, Qt::AlignTop);
    detailLayout->addLayout(header);
    detailLayout->addWidget(new FilledRect(Palette::hairline(), -1, 1, detail));
    m_prompt = new LongPlainTextView(detail); // plain text only: a prompt is never read as markup
    m_prompt->setObjectName(QStringLiteral("promptText"));
    m_prompt->setReadOnly(true);
    m_prompt->setFrameShape(QFrame::NoFrame);
    m_prompt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // lines wrap
    m_prompt->setFont(UiFont::monospaced(12));
    // It scrolls: on a page too short for everything (notices above and below the list on a small
    // screen) it gives up its height first, so that the title and the buttons above stay whole.
    m_prompt->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    QPalette promptPalette = m_prompt->palette();
    promptPalette.setColor(QPalette::Base, Qt::transparent);
    promptPalette.setColor(QPalette::Text, Palette::textPrimary());
    m_prompt->setPalette(promptPalette);
    FocusRingOverlay::attach(m_prompt, 6);
    detailLayout->addWidget(m_prompt, 1);
    m_detailPages->addWidget(detail);
    split->addWidget(m_list);
    split->addWidget(m_detailPages);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 400});
    m_pages->addWidget(split);
    m_pages->addWidget(unreadableState(m_unreadableReason, m_pages));

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_model->prompts().size())
            m_model->setSelectedID(m_model->prompts().at(row).id);
    });
    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        if (const auto entry = m_model->selectedEntry())
            m_model->copy(*entry);
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (const auto entry = m_model->selectedEntry())
            m_model->remove(*entry);
    });
    connect(m_model, &RecentPromptsBrowserModel::promptsChanged, this, &RecentPromptsView::rebuildList);
    connect(m_model, &RecentPromptsBrowserModel::selectedIDChanged, this, &RecentPromptsView::showSelection);
    connect(m_model, &RecentPromptsBrowserModel::didCopyTickIDChanged, this, &RecentPromptsView::showSelection);
    connect(m_store, &RecentPromptStore::loadErrorChanged, this, &RecentPromptsView::showPage);
    connect(m_store, &RecentPromptStore::keptAsChanged, this, &RecentPromptsView::showPage);
    rebuildList();
}

bool RecentPromptsView::showsPlaceholder() const { return m_pages->currentIndex() == 0; }

bool RecentPromptsView::showsUnreadableHistory() const { return m_pages->currentWidget() == m_unreadableReason->parentWidget(); }

void RecentPromptsView::rebuildList()
{
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (const RecentPrompt &entry : m_model->prompts())
        m_list->setItemWidget(new QListWidgetItem(m_list), sidebarRow(entry, m_list));
    fitRows();
    showPage();
    showSelection();
}

void RecentPromptsView::showPage()
{
    // While the file is unread, the list holds only the prompts of this run: said above them, or
    // in place of the empty state.
    // Cleared meanwhile, what the file holds goes once it can be read: it is no longer "saved".
    const auto &unreadable = m_store->loadError();
    const bool cleared = m_store->clearPending();
    const QString whenCleared = QStringLiteral("the prompts saved in it are deleted as soon as it can be read.");
    const bool aboveTheList = unreadable && !m_model->prompts().isEmpty();
    // A history set aside stays named above whatever is listed since, until a clear deletes it.
    const auto &keptAs = m_store->keptAs();
    const bool kept = !unreadable && keptAs;
    m_unreadNotice->setText(kept          ? keptText(*keptAs)
                            : !aboveTheList ? QString()
                            : cleared     ? QStringLiteral("The saved history could not be read (%1). You cleared it: %2").arg(*unreadable, whenCleared)
                                          : QStringLiteral("The saved history could not be read (%1). Only the prompts made since "
                                                           "Lumko started are listed.")
                                                .arg(*unreadable));
    m_unreadNotice->setVisible(aboveTheList || kept);
    if (m_model->prompts().isEmpty() && unreadable) {
        m_unreadableReason->setText(cleared ? QStringLiteral("%1. You cleared the history: %2").arg(sentence(*unreadable), whenCleared)
                                            : sentence(*unreadable));
        m_pages->setCurrentWidget(m_unreadableReason->parentWidget());
        return;
    }
    m_pages->setCurrentIndex(m_model->prompts().isEmpty() ? 0 : 1);
}

void RecentPromptsView::fitRows()
{
    const int width = m_list->viewport()->width();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        // While the list is rebuilt, adding a row may bring up the scroll bar and so resize the
        // viewport before the row has its entry: it is measured once the list is whole.
        const QWidget *row = m_list->itemWidget(item);
        if (!row)
            continue;
        const int height = row->heightForWidth(width) + 4;
        if (item->sizeHint().height() != height)
            item->setSizeHint(QSize(1, height)); // as wide as the list
    }
}

int RecentPromptsView::heightForWidth(int width) const
{
    const QMargins margins = layout()->contentsMargins();
    const int inside = width - margins.left() - margins.right();
    // The page's least, with the selected prompt's title on as many lines as it takes there.
    int height = m_pages->minimumSizeHint().height();
    // The reason a history could not be read may name a long path: its lines at this width.
    if (showsUnreadableHistory())
        height = std::max(height, m_pages->currentWidget()->heightForWidth(inside));
    if (m_pages->currentIndex() == 1 && m_detailPages->currentIndex() == 1)
        height += std::max(0, m_title->heightForWidth(m_title->width()) - m_title->minimumSizeHint().height());
    for (const QWidget *line : {static_cast<const QWidget *>(m_unreadNotice), static_cast<const QWidget *>(m_saveProblem)}) {
        if (!line->isHidden())
            height += layout()->spacing() + line->heightForWidth(inside);
    }
    return height + margins.top() + margins.bottom();
}

QSize RecentPromptsView::minimumSizeHint() const
{
    return {QWidget::minimumSizeHint().width(), heightForWidth(width())};
}

bool RecentPromptsView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Laid out anew (a notice came or went, a title wraps differently): the page around it learns
    // the new least height.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return handled;
}

bool RecentPromptsView::eventFilter(QObject *watched, QEvent *event)
{
    // A wider or narrower list wraps the titles anew.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        fitRows();
    return QWidget::eventFilter(watched, event);
}

void RecentPromptsView::showSelection()
{
    const auto entry = m_model->selectedEntry();
    {
        const QSignalBlocker blocker(m_list);
        int row = -1;
        if (entry) {
            for (int i = 0; i < m_model->prompts().size(); ++i) {
                if (m_model->prompts().at(i).id == entry->id)
                    row = i;
            }
        }
        m_list->setCurrentRow(row);
    }
    m_detailPages->setCurrentIndex(entry ? 1 : 0);
    if (!entry)
        return;
    m_title->setText(Text::directionIsolated(entry->title));
    m_date->setText(DateTimeText::mediumDateShortTime(entry->timestamp.toLocalTime()));
    m_date->adjustSize();
    m_prompt->setText(entry->prompt);
    const bool copied = m_model->didCopyTickID() == entry->id;
    m_copy->setSymbol(copied ? SystemSymbol::Name::checkmark : SystemSymbol::Name::docOnDoc);
    m_copy->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_copy->updateGeometry();
}
