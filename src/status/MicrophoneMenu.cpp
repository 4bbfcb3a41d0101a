#include "status/MicrophoneMenu.h"

#include "common/Text.h"
#include "status/MenuRow.h"
#include "status/PanelSurface.h"
#include "status/WindowShape.h"
#include "widgets/ContinuousRoundedRect.h"
#include "widgets/Palette.h"
#include "widgets/PlainToolTip.h"
#include "widgets/SystemSymbol.h"
#include "widgets/UiFont.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionMenuItem>

namespace {
constexpr int kIconSize = 16;
constexpr qreal kCheckPointSize = 11;

// The check beside the chosen entry, and an empty square of its size beside the others so every
// name starts at the same place.
QIcon checkIcon(bool checked)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(kIconSize, kIconSize) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        if (checked) {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            SystemSymbol::paint(painter, SystemSymbol::Name::checkmark, QRectF(0, 0, kIconSize, kIconSize), kCheckPointSize,
                                QFont::DemiBold, Palette::textPrimary());
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}
} // namespace

MicrophoneMenu::MicrophoneMenu(const DesktopCompositing *compositing, QWidget *parent)
    : QMenu(parent), m_shape(new WindowShape(*this, [this] { return PanelSurface::outline(rect()); }, compositing))
{
    // Rounded as the panel: the corners outside the outline are see-through (or cut away).
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // The rows' highlight is inset from the sides as the panel's is, and stays clear of the top
    // and bottom of the outline.
    setContentsMargins(int(MenuRow::outerInsetX), PanelSurface::kVerticalPadding, int(MenuRow::outerInsetX),
                       PanelSurface::kVerticalPadding);
    setObjectName(QStringLiteral("microphoneMenu"));
    setAccessibleName(QStringLiteral("Microphone"));
    setFont(UiFont::system(13));
    setToolTipsVisible(true);
    connect(this, &QMenu::triggered, this, [this](QAction *action) { emit chosen(entryID(action)); });
}

void MicrophoneMenu::setEntries(const QList<Entry> &entries, const QString &chosenID)
{
    clear();
    m_chosen = nullptr;
    const QFontMetrics metrics(font());
    const QIcon check = checkIcon(true);
    const QIcon blank = checkIcon(false);
    for (const Entry &entry : entries) {
        const bool isChosen = entry.id == chosenID;
        const QString name = Text::directionIsolated(entry.name);
        const QString shown = metrics.elidedText(name, Qt::ElideRight, kMaxNameWidth);
        // An "&" in a device's name is a letter, not a mnemonic.
        QAction *action = addAction(isChosen ? check : blank, QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setData(entry.id);
        action->setIconVisibleInMenu(true);
        if (shown != name)
            action->setToolTip(PlainToolTip::of(name));
        if (isChosen)
            m_chosen = action;
    }
}

QString MicrophoneMenu::entryID(const QAction *action)
{
    return action->data().toString();
}

QAction *MicrophoneMenu::entryAction(const QString &id) const
{
    for (QAction *action : actions()) {
        if (entryID(action) == id)
            return action;
    }
    return nullptr;
}

bool MicrophoneMenu::isComposited() const
{
    return m_shape->isComposited();
}

void MicrophoneMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PanelSurface::paint(painter, rect(), m_shape->isComposited());
    painter.setRenderHint(QPainter::Antialiasing);
    for (QAction *action : actions()) {
        QStyleOptionMenuItem item;
        initStyleOption(&item, action);
        item.rect = actionGeometry(action);
        // The highlight is the panel's rounded one; the style draws the entry on it as on the ground.
        if (item.state.testFlag(QStyle::State_Selected) && item.state.testFlag(QStyle::State_Enabled)) {
            painter.fillPath(ContinuousRoundedRect::path(QRectF(item.rect), MenuRow::cornerRadius), Palette::accent());
            item.state &= ~QStyle::State_Selected;
            item.palette.setColor(QPalette::Text, item.palette.color(QPalette::HighlightedText));
        }
        style()->drawControl(QStyle::CE_MenuItem, &item, &painter, this);
    }
}
