#include "settings/SettingsFooter.h"

#include "settings/FooterLink.h"
#include "settings/SettingsLinks.h"
#include "widgets/FocusRing.h"
#include "widgets/Palette.h"
#include "widgets/TextLabel.h"
#include "widgets/UiFont.h"

#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

SettingsFooter::SettingsFooter(std::function<void(const QUrl &)> openUrl, QWidget *parent)
    : QWidget(parent),
      m_website(new FooterLink(QStringLiteral("Website"), SettingsLinks::productWebsiteURL(), std::move(openUrl), this)),
      m_privacy(new FooterLink(QStringLiteral("Privacy"), std::nullopt, {}, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(6);
    auto *links = new QHBoxLayout;
    links->setSpacing(0);
    // With a stretch on each side, the links and the dot stay together in the middle of the row.
    links->addStretch();
    links->addWidget(m_website);
    links->addWidget(new TextLabel(QStringLiteral(" · "), UiFont::system(11), Palette::textTertiary(), this));
    links->addWidget(m_privacy);
    links->addStretch();
    layout->addLayout(links);
    auto *year = new TextLabel(QStringLiteral("© %1 Lumko").arg(QDate::currentDate().toString(QStringLiteral("yyyy"))), UiFont::system(11),
                               Palette::textTertiary(), this);
    year->setObjectName(QStringLiteral("yearLine"));
    layout->addWidget(year, 0, Qt::AlignHCenter);
    // Without this filter, focus changes on the Website link would not repaint the footer, and its
    // ring would stay stale.
    m_website->installEventFilter(this);
}

QRectF SettingsFooter::ringShape(const QWidget &link)
{
    // Just clear of the text, and short of the dot beside it.
    return QRectF(link.geometry()).adjusted(-3.5, -2 - FocusRing::kWidth, 3.5, 2 + FocusRing::kWidth);
}

bool SettingsFooter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    // The event is only observed; the base filter still decides whether it is consumed.
    return QWidget::eventFilter(watched, event);
}

void SettingsFooter::paintEvent(QPaintEvent *)
{
    // Only the Website link is checked, so it is the only link that gets a ring from the footer.
    if (!FocusRing::shows(m_website))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    FocusRing::paint(painter, ringShape(*m_website), 4);
}
