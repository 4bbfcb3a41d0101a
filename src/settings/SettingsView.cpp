#include "settings/SettingsView.h"

#include "common/UserDefaults.h"
#include "settings/APIAuthSection.h"
#include "settings/AboutSupportSection.h"
#include "settings/AppBehaviorSection.h"
#include "settings/CaptureSection.h"
#include "settings/EscapeShortcut.h"
#include "settings/HistorySection.h"
#include "settings/OutputModeSection.h"
#include "settings/PageTransition.h"
#include "settings/RecentPromptsView.h"
#include "settings/SettingsHeader.h"
#include "settings/SettingsNavigationRow.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsSaveNotice.h"
#include "settings/SettingsSubpage.h"
#include "widgets/DarkStyle.h"
#include "widgets/Palette.h"
#include "widgets/UnreadSettingsNotice.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace {
// The root page's scroller. Tab brings the control it reaches into view, as any scroll area does,
// together with what names it: its row, and the section's caption above a section's first row.
class RootScroller : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override
    {
        if (!QScrollArea::focusNextPrevChild(next))
            return false;
        QWidget *focused = focusWidget();
        for (QWidget *w = focused; w && w != widget(); w = w->parentWidget()) {
            auto *section = qobject_cast<SettingsSection *>(w);
            if (!section)
                continue;
            const QRect area = section->keyboardArea(focused);
            if (!area.isEmpty()) {
                const QPoint at = section->mapTo(widget(), area.topLeft());
                ensureVisible(at.x() + area.width() / 2, at.y() + area.height() / 2, (area.width() + 1) / 2, (area.height() + 1) / 2);
            }
            break;
        }
        return true;
    }
};

// The first control of `page` that Tab reaches.
QWidget *firstTabStop(QWidget *page)
{
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page))
            return w;
    }
    return nullptr;
}
} // namespace

SettingsView::SettingsView(SettingsServices services, QWidget *parent)
    : QWidget(parent), m_services(withDesktopDefaults(std::move(services)))
{
    setFixedWidth(kWidth);
    setMinimumHeight(kMinimumHeight);
    setAutoFillBackground(true);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(new SettingsHeader(this));
    // As the save notice: outside the page, in line with the root page's cards.
    m_unreadNotice = new UnreadSettingsNotice(m_services.defaults, this);
    m_unreadNotice->setContentsMargins(24, 0, 24 + DarkStyle::kScrollBarExtent, 12);
    m_layout->addWidget(m_unreadNotice);
    m_saveNotice = new SettingsSaveNotice(this);
    m_layout->addWidget(m_saveNotice);
    if (m_services.defaults) {
        m_saveNotice->setProblem(m_services.defaults->filePath(), m_services.defaults->saveError());
        connect(m_services.defaults, &UserDefaults::saveErrorChanged, this, &SettingsView::showSaveProblem);
    }
    buildPage();

    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void SettingsView::setRoute(Route route)
{
    if (route == m_route)
        return;
    m_route = route;
    // The page that goes takes an edit of the key with it; its field losing the focus must not
    // store it on the way out. What it knew of the stored key, the next root page shows at once.
    if (m_apiAuth) {
        m_apiAuth->discardEdit();
        m_knownStoredKey = m_apiAuth->model().storedKey();
    }
    // Coming back, the root page is scrolled as it was left.
    if (m_scroll)
        m_rootScrollPosition = m_scroll->verticalScrollBar()->value();
    // The focus leaves the going page for the window first: left to Qt, it would move on to the
    // page's next control and scroll to it.
    if (m_page && m_page->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    const QPixmap from = isVisible() && m_page ? m_page->grab() : QPixmap();
    buildPage();
    focusNewPage();
    if (!from.isNull()) {
        layout()->activate();
        PageTransition::run(m_page, from, m_page->grab(), route == Route::recentPrompts);
    }
}

void SettingsView::showHotkeyRow()
{
    setRoute(Route::root);
    SettingsRow *row = m_capture->hotkeyRow();
    // The column is laid out before it is scrolled (a window just made has not been yet).
    m_scroll->widget()->layout()->activate();
    m_scroll->ensureWidgetVisible(row, 0, row->height() / 2);
    row->trailing()->setFocus(Qt::OtherFocusReason);
}

void SettingsView::buildPage()
{
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = nullptr;
    m_scroll = nullptr;
    m_apiAuth = nullptr;
    m_capture = nullptr;
    m_outputMode = nullptr;
    m_history = nullptr;
    m_appBehavior = nullptr;
    m_aboutSupport = nullptr;
    m_subpage = nullptr;
    m_recentPrompts = nullptr;

    if (m_route == Route::root) {
        m_scroll = new RootScroller(this);
        m_scroll->setObjectName(QStringLiteral("settingsScroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The rows keep their place whether the page scrolls or not: the bar's strip is always
        // there (clear when there is nothing to scroll).
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // A click on the page's background leaves the keyboard where it is (in the key field, an
        // edit stays uncommitted); the page scrolls to whichever control has the focus.
        m_scroll->setFocusPolicy(Qt::NoFocus);
        auto *column = new QWidget;
        column->setAutoFillBackground(false);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(24, 0, 24, 32);
        layout->setSpacing(28);
        m_apiAuth = new APIAuthSection(m_services, std::exchange(m_knownStoredKey, std::nullopt), column);
        m_capture = new CaptureSection(m_services, column);
        m_outputMode = new OutputModeSection(*m_services.preferences, column);
        m_history = new HistorySection(m_services, [this] { setRoute(Route::recentPrompts); }, column);
        m_appBehavior = new AppBehaviorSection(m_services, column);
        m_aboutSupport = new AboutSupportSection(m_services, column);
        for (QWidget *section : {static_cast<QWidget *>(m_apiAuth), static_cast<QWidget *>(m_capture), static_cast<QWidget *>(m_outputMode),
                                 static_cast<QWidget *>(m_history), static_cast<QWidget *>(m_appBehavior),
                                 static_cast<QWidget *>(m_aboutSupport)})
            layout->addWidget(section);
        layout->addStretch();
        m_scroll->setWidget(column);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_page = m_scroll;
        // Escape closes the window from here; Recent Prompts keeps it for going back.
        new EscapeShortcut(m_scroll, [this] { close(); });
    } else {
        m_recentPrompts = new RecentPromptsView(m_services);
        m_subpage = new SettingsSubpage(QStringLiteral("Recent Prompts"), [this] { setRoute(Route::root); }, m_recentPrompts, this);
        m_page = m_subpage;
    }
    m_layout->addWidget(m_page, 1);
    m_page->show();
}

void SettingsView::focusNewPage()
{
    if (m_history) {
        // Back from Recent Prompts: the page where it was, the keyboard on the row that led there
        // (in view, should the page have been opened elsewhere). Never the key field, whose text a
        // keyboard focus selects for the next keystroke to replace.
        layout()->activate();
        m_scroll->widget()->layout()->activate();
        m_scroll->verticalScrollBar()->setValue(m_rootScrollPosition);
        SettingsNavigationRow *row = m_history->recentPromptsRow();
        m_scroll->ensureWidgetVisible(row, 0, 0);
        row->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Where the keyboard can be seen at once: the prompts when there are any, else the first
    // control (the back chevron).
    QWidget *target = nullptr;
    if (m_recentPrompts && m_recentPrompts->list()->count() > 0)
        target = m_recentPrompts->list();
    else
        target = firstTabStop(m_page);
    if (target)
        target->setFocus(Qt::TabFocusReason);
}

void SettingsView::showSaveProblem()
{
    const int pageTop = m_page->y();
    const int position = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    m_saveNotice->setProblem(m_services.defaults->filePath(), m_services.defaults->saveError());
    m_layout->activate();
    const int moved = m_page->y() - pageTop;
    if (!m_scroll || moved == 0)
        return;
    // The notice takes its room from the page's top (or gives it back): the page scrolls by as
    // much, so that no row moves under the pointer. A page too short to scroll that far is given
    // the room to, for as long as the notice shows.
    QWidget *column = m_scroll->widget();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int wanted = position + moved;
    if (m_saveNotice->isHidden())
        column->setMinimumHeight(0);
    else if (wanted > bar->maximum())
        column->setMinimumHeight(column->height() + wanted - bar->maximum());
    m_scroll->setWidgetResizable(true); // lays the page out at its new height at once
    bar->setValue(wanted);
}

void SettingsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::windowBackground());
}
