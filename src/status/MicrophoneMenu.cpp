#include "status/MicrophoneMenu.h"

#include "common/Text.h"
#include "status/Palette.h"
#include "status/SystemSymbol.h"
#include "status/UiFont.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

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

MicrophoneMenu::MicrophoneMenu(QWidget *parent) : QMenu(parent)
{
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
            action->setToolTip(name);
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
