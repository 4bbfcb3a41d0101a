/*
 * Builds a row of the amber warning sign and a label, and paints the amber box behind them. Text
 * goes to and from the label, and shownPath shortens paths for that text.
 */
#include "widgets/WarningNotice.h"

#include "widgets/BalancedLabel.h"
#include "widgets/ContinuousRoundedRect.h"
#include "widgets/Palette.h"
#include "widgets/SymbolView.h"
#include "widgets/UiFont.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>

namespace {
constexpr qreal kRadius = 8;
} // namespace

WarningNotice::WarningNotice(const QString &labelName, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 14, 9);
    row->setSpacing(10);
    auto *symbol = new SymbolView(SystemSymbol::Name::exclamationmarkTriangleFill, 12, QFont::Normal, Palette::amber(), this);
    // Top-aligned so the sign stays by the first line when the text wraps.
    row->addWidget(symbol, 0, Qt::AlignTop);
    m_label = new BalancedLabel(QString(), UiFont::system(12), Palette::textPrimary(), this);
    m_label->setObjectName(labelName);
    row->addWidget(m_label, 1);
}

void WarningNotice::setText(const QString &text) { m_label->setText(text); }

QString WarningNotice::text() const { return m_label->text(); }

QString WarningNotice::shownPath(const QString &path)
{
    const QString home = QDir::homePath();
    // A home of "/" is skipped so that not every path becomes "~…". The added slash keeps /home/ab
    // from matching /home/abc; with home /home/u, /home/u/x turns into ~/x.
    if (home != QDir::rootPath() && (path == home || path.startsWith(home + QLatin1Char('/'))))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

void WarningNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ContinuousRoundedRect::paintOutlined(painter, QRectF(contentsRect()), kRadius, Palette::withOpacity(Palette::amber(), 0.12),
                                         Palette::withOpacity(Palette::amber(), 0.35));
}
