#include "settings/SettingsSubpage.h"

#include "settings/BackChevron.h"
#include "settings/EscapeShortcut.h"
#include "widgets/PageScrollArea.h"
#include "widgets/Palette.h"
#include "widgets/TextLabel.h"
#include "widgets/UiFont.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QCoreApplication>

SettingsSubpage::SettingsSubpage(const QString &title, std::function<void()> onBack, QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(24, 4, 24, 12);
    titleRow->setSpacing(8);
    m_back = new BackChevron(this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setToolTip(QStringLiteral("Back to Settings"));
    titleRow->addWidget(m_back);
    titleRow->addWidget(new TextLabel(title, UiFont::system(14, QFont::DemiBold), Palette::textPrimary(), this));
    titleRow->addStretch();
    column->addLayout(titleRow);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 16);
    // Where the window is lower than what the content must show whole, the content scrolls.
    body->addWidget(new PageScrollArea(content, this));
    column->addLayout(body, 1);

    // Queued: the page is replaced by the action, so it must not be deleted inside its own signal.
    connect(m_back, &QAbstractButton::clicked, this, [onBack] { QMetaObject::invokeMethod(qApp, onBack, Qt::QueuedConnection); });
    new EscapeShortcut(this, [back = m_back] { back->click(); });
}
