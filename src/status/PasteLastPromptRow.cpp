/*
 * Shows and copies the newest entry of the recent-prompt store. The row follows the store through
 * promptsChanged and loadErrorChanged, enabling itself only while a prompt exists, and asks the
 * store to retry reading each time it is shown. Painting picks its colours from colorsFor, so an
 * empty history overrides hover. sizeHint and paintEvent lay out the same two lines from the same
 * fonts and insets.
 */
#include "status/PasteLastPromptRow.h"

#include "app/RecentPromptStore.h"
#include "common/Text.h"
#include "status/MenuRow.h"
#include "widgets/ContinuousRoundedRect.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace {
constexpr qreal kLineSpacing = 1;

const QFont &titleFont()
{
    static const QFont font = UiFont::system(13);
    return font;
}
const QFont &hintFont()
{
    static const QFont font = UiFont::system(12);
    return font;
}
const QFont &subtitleFont()
{
    static const QFont font = UiFont::system(11);
    return font;
}
// The first line carries the title and the shortcut hint side by side, so its height fits the
// taller of their two fonts.
qreal firstLineHeight() { return std::max(QFontMetricsF(titleFont()).height(), QFontMetricsF(hintFont()).height()); }
} // namespace

PasteLastPromptRow::Colors PasteLastPromptRow::colorsFor(bool empty, bool hovered)
{
    using namespace Palette;
    // Checked before hover: an empty row keeps a transparent background even under the pointer, so
    // it never looks highlighted.
    if (empty)
        return {textTertiary(), withOpacity(textTertiary(), 0.6), withOpacity(textTertiary(), 0.7), Qt::transparent};
    if (hovered)
        return {textPrimary(), withOpacity(textPrimary(), 0.75), withOpacity(textPrimary(), 0.85), accent()};
    return {textPrimary(), textTertiary(), textSecondary(), Qt::transparent};
}

PasteLastPromptRow::PasteLastPromptRow(RecentPromptStore &recentPrompts, QWidget *parent)
    : PanelRow(parent), m_recentPrompts(recentPrompts)
{
    setText(title);
    connect(this, &QAbstractButton::clicked, this, &PasteLastPromptRow::pasteLastPrompt);
    connect(&m_recentPrompts, &RecentPromptStore::promptsChanged, this, &PasteLastPromptRow::refresh);
    connect(&m_recentPrompts, &RecentPromptStore::loadErrorChanged, this, &PasteLastPromptRow::refresh);
    // Sets the enabled state from the store's current contents before any signal arrives.
    refresh();
}

bool PasteLastPromptRow::hasNoPrompt() const
{
    return m_recentPrompts.prompts().isEmpty();
}

QString PasteLastPromptRow::subtitle() const
{
    if (!hasNoPrompt())
        return m_recentPrompts.prompts().first().title;
    return m_recentPrompts.loadError() ? unreadableText : emptyText;
}

void PasteLastPromptRow::pasteLastPrompt()
{
    if (hasNoPrompt())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_recentPrompts.prompts().first().prompt);
    emit copied();
}

void PasteLastPromptRow::showEvent(QShowEvent *event)
{
    PanelRow::showEvent(event);
    // A history that could not be read is tried again each time the panel opens: the user may
    // have mended the cause.
    m_recentPrompts.retryRead();
}

void PasteLastPromptRow::refresh()
{
    setEnabled(!hasNoPrompt());
    update();
}

QSize PasteLastPromptRow::sizeHint() const
{
    // Width is both insets on each side plus the title, the minimum gap and the hint, so at the
    // natural width the two never overlap.
    const qreal w = 2 * (MenuRow::outerInsetX + MenuRow::innerInsetX) + QFontMetricsF(titleFont()).horizontalAdvance(title) + MenuRow::minGap
        + QFontMetricsF(hintFont()).horizontalAdvance(shortcutHint);
    const qreal h = 2 * MenuRow::innerInsetY + firstLineHeight() + kLineSpacing + QFontMetricsF(subtitleFont()).height();
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

QSize PasteLastPromptRow::minimumSizeHint() const
{
    // Matches sizeHint, so a layout cannot squeeze the row below what its two lines need.
    return sizeHint();
}

void PasteLastPromptRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Colors c = colors();
    // The highlight spans the full height but stops outerInsetX short of each side; the text sits
    // a further inner inset inside it.
    const QRectF highlight = QRectF(rect()).adjusted(MenuRow::outerInsetX, 0, -MenuRow::outerInsetX, 0);
    if (c.background.alpha() > 0)
        painter.fillPath(ContinuousRoundedRect::path(highlight, MenuRow::cornerRadius), c.background);

    const QRectF inner = highlight.adjusted(MenuRow::innerInsetX, MenuRow::innerInsetY, -MenuRow::innerInsetX, -MenuRow::innerInsetY);
    const QRectF firstLine(inner.left(), inner.top(), inner.width(), firstLineHeight());
    painter.setFont(titleFont());
    painter.setPen(c.title);
    painter.drawText(firstLine, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(hintFont());
    painter.setPen(c.hint);
    painter.drawText(firstLine.adjusted(0, 0, 1, 0), Qt::AlignRight | Qt::AlignVCenter, shortcutHint);

    const QFontMetricsF fm(subtitleFont());
    const QRectF secondLine(inner.left(), firstLine.bottom() + kLineSpacing, inner.width(), fm.height());
    painter.setFont(subtitleFont());
    painter.setPen(c.subtitle);
    // One line, cut at the end with an ellipsis when too long. The title comes from the model's
    // answer: its direction controls must not turn the line around.
    QString line = hasNoPrompt() ? subtitle() : Text::directionIsolated(subtitle());
    // Line breaks in a title become spaces, so elidedText sees a single line.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter.drawText(secondLine, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(line, Qt::ElideRight, secondLine.width()));
}
