/*
 * Lays out the header as one centred row: a 24 px logo tile, the name in bold and a half-opaque
 * "Settings", with 8 px above and 16 below. The tile paints its own rounded surface and draws the
 * tinted logo on top of it.
 */
#include "settings/SettingsHeader.h"

#include "widgets/ContinuousRoundedRect.h"
#include "widgets/MenuBarIconView.h"
#include "widgets/Palette.h"
#include "widgets/TextLabel.h"
#include "widgets/UiFont.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
class LogoTile : public QWidget
{
public:
    explicit LogoTile(QWidget *parent) : QWidget(parent) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ContinuousRoundedRect::path(QRectF(rect()), 6), Palette::surface());
        // The logo is requested at 14 px with the widget's device pixel ratio; if the image comes
        // back null, only the rounded tile is drawn.
        const QImage logo = MenuBarIconView::tintedLogo(Palette::textPrimary(), 14, devicePixelRatioF());
        if (!logo.isNull())
            painter.drawImage(QRectF(5, 5, 14, 14), logo);
    }
};
} // namespace

SettingsHeader::SettingsHeader(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 16);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch();
    row->addWidget(new LogoTile(this));
    row->addWidget(new TextLabel(QStringLiteral("Lumko"), UiFont::system(16, QFont::DemiBold), Palette::textPrimary(), this));
    // The row's 8 px spacing plus this -3 leaves 5 px between the name and "Settings".
    row->addSpacing(-3); // the name group sits 5 px apart
    row->addWidget(new TextLabel(QStringLiteral("Settings"), UiFont::system(16), Palette::withOpacity(Palette::white(), 0.5), this));
    row->addStretch();
    outer->addLayout(row);
}
