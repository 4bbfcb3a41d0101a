/*
 * Lays out the tray panel's header row: a white rounded tile with the logo, then a column with the
 * title above a green dot and status text, all pushed to the left by a trailing stretch.
 */
#include "status/MenuBarPanelHeader.h"

#include "widgets/CircleView.h"
#include "widgets/ContinuousRoundedRect.h"
#include "widgets/MenuBarIconView.h"
#include "widgets/Palette.h"
#include "widgets/TextLabel.h"
#include "widgets/UiFont.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// 22 × 22 white tile with corner radius 5; the logo fitted into 13 × 13 in ink, centred.
class LogoTile : public QWidget
{
public:
    explicit LogoTile(QWidget *parent) : QWidget(parent) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ContinuousRoundedRect::path(QRectF(rect()), 5), Palette::white());
        // The logo is rendered anew on every paint at the widget's device pixel ratio, so it stays
        // sharp on each screen; a null image leaves the tile blank.
        const QImage logo = MenuBarIconView::tintedLogo(Palette::ink(), 13, devicePixelRatioF());
        if (!logo.isNull())
            painter.drawImage(QPointF((width() - 13) / 2.0, (height() - 13) / 2.0), logo);
    }
};
} // namespace

MenuBarPanelHeader::MenuBarPanelHeader(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    row->addWidget(new LogoTile(this), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(new TextLabel(title, UiFont::system(13, QFont::DemiBold), Palette::textPrimary(), this), 0, Qt::AlignLeft);
    auto *status = new QHBoxLayout;
    status->setSpacing(4);
    status->setContentsMargins(0, 0, 0, 0);
    status->addWidget(new CircleView(Palette::green(), 5, this), 0, Qt::AlignVCenter);
    status->addWidget(new TextLabel(statusText, UiFont::system(11), Palette::textSecondary(), this), 0, Qt::AlignVCenter);
    texts->addLayout(status);
    // Keeps the dot and its text at the column's left instead of spreading them across its width.
    texts->setAlignment(status, Qt::AlignLeft);
    row->addLayout(texts);
    row->addStretch(1);
}
