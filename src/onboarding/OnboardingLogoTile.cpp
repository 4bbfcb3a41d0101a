/*
 * Paints the logo tile. logoRect fits the SVG's aspect ratio into the centred half-size square.
 * paintEvent renders the SVG into an offscreen image at the screen's pixel ratio and recolours its
 * covered pixels white. It then draws that image over the dark fill and under the edge.
 */
#include "onboarding/OnboardingLogoTile.h"

#include "onboarding/OnboardingPaint.h"
#include "widgets/Palette.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {
const QString logoPath = QStringLiteral(":/lumko/MenuBarLogo.svg");
}

OnboardingLogoTile::OnboardingLogoTile(qreal size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(qRound(size), qRound(size));
}

QRectF OnboardingLogoTile::logoRect() const
{
    QSvgRenderer renderer(logoPath);
    QSizeF logo = renderer.defaultSize();
    const qreal box = m_size * 0.5;
    // An SVG with no default size is treated as square, so it still fills the box.
    if (logo.isEmpty())
        logo = QSizeF(box, box);
    // On a 100 tile a 40 by 20 logo scales to 50 by 25 and sits at (25, 37.5).
    logo.scale(box, box, Qt::KeepAspectRatio);
    return QRectF((m_size - logo.width()) / 2.0, (m_size - logo.height()) / 2.0, logo.width(), logo.height());
}

void OnboardingLogoTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF tile(0, 0, m_size, m_size);
    OnboardingPaint::fill(painter, tile, 22, Palette::ink());

    // Drawn as a template: the logo's shape in white.
    const QRectF target = logoRect();
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels, rounded up, so the logo stays sharp on dense screens;
    // the ratio set next lets the painter work in points.
    QImage mask(QSize(qCeil(target.width() * dpr), qCeil(target.height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(dpr);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        QSvgRenderer(logoPath).render(&p, QRectF(QPointF(0, 0), target.size()));
        // SourceIn keeps the SVG's alpha and replaces its colour, leaving only the shape in white.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), target.size()), Palette::white());
    }
    painter.drawImage(target.topLeft(), mask);

    OnboardingPaint::border(painter, tile, 22, Palette::hairline());
}
