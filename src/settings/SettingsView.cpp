#include "settings/SettingsView.h"

#include "settings/APIAuthSection.h"
#include "settings/AboutSupportSection.h"
#include "settings/AppBehaviorSection.h"
#include "settings/CaptureSection.h"
#include "settings/HistorySection.h"
#include "settings/OutputModeSection.h"
#include "settings/PageTransition.h"
#include "settings/RecentPromptsView.h"
#include "settings/SaveProblemLabel.h"
#include "settings/SettingsHeader.h"
#include "settings/SettingsSubpage.h"
#include "status/Palette.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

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
    buildPage();
}

void SettingsView::setRoute(Route route)
{
    if (route == m_route)
        return;
    m_route = route;
    // The page that goes takes an edit of the key with it; its field losing the focus must not
    // store it on the way out.
    if (m_apiAuth)
        m_apiAuth->discardEdit();
    // The focus stays with the window, not with a control of the new page: one of those would
    // scroll the new page to itself.
    if (m_page && m_page->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    const QPixmap from = isVisible() && m_page ? m_page->grab() : QPixmap();
    buildPage();
    if (!from.isNull()) {
        layout()->activate();
        PageTransition::run(m_page, from, m_page->grab(), route == Route::recentPrompts);
    }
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
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("settingsScroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A click on the page's background leaves the keyboard where it is (in the key field, an
        // edit stays uncommitted); the page scrolls to whichever control has the focus.
        m_scroll->setFocusPolicy(Qt::NoFocus);
        auto *column = new QWidget;
        column->setAutoFillBackground(false);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(24, 0, 24, 32);
        layout->setSpacing(28);
        // Above everything: a failed save concerns whichever setting was just changed.
        if (m_services.defaults)
            layout->addWidget(SaveProblemLabel::make(*m_services.defaults, column));
        m_apiAuth = new APIAuthSection(m_services, column);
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
    } else {
        m_recentPrompts = new RecentPromptsView(m_services);
        m_subpage = new SettingsSubpage(QStringLiteral("Recent Prompts"), [this] { setRoute(Route::root); }, m_recentPrompts, this);
        m_page = m_subpage;
    }
    m_layout->addWidget(m_page, 1);
    m_page->show();
}

void SettingsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::windowBackground());
}
