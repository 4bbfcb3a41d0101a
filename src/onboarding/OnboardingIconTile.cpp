/*
 * Paints a square tile of the given size: a faint white fill with 18-point corners, the symbol at
 * symbolPointSize in the tile's rect, and a hairline border drawn last so it sits over both.
 */
#include "onboarding/OnboardingIconTile.h"

#include "onboarding/OnboardingPaint.h"
#include "widgets/Palette.h"

#include <QPainter>

OnboardingIconTile::OnboardingIconTile(SystemSymbol::Name systemName, qreal size, QWidget *parent)
    : QWidget(parent), m_symbol(systemName), m_size(size)
{
    setFixedSize(qRound(size), qRound(size));
}

void OnboardingIconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF tile(0, 0, m_size, m_size);
    OnboardingPaint::fill(painter, tile, 18, Palette::withOpacity(Palette::white(), 0.06));
    SystemSymbol::paint(painter, m_symbol, tile, symbolPointSize(), QFont::Medium, Palette::textPrimary());
    OnboardingPaint::border(painter, tile, 18, Palette::hairline());
}
