/*
 * Stacks an uppercase caption over a card whose vertical layout holds rows and dividers in the
 * order they are added. keyboardArea walks up from a control to the row that is a direct child of
 * the card. It returns that row's rectangle in section coordinates, stretched up to the section's
 * top for the first layout item so the caption comes into view too.
 */
#include "settings/SettingsSection.h"

#include "settings/SettingsCard.h"
#include "settings/SettingsRowDivider.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsSection::SettingsSection(const QString &title, QWidget *parent)
    : QWidget(parent), m_title(title), m_card(new SettingsCard(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Only the caption is uppercased; m_title keeps the text as given.
    auto *caption = new QLabel(title.toUpper(), this);
    caption->setTextFormat(Qt::PlainText);
    QFont font = UiFont::system(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.88);
    caption->setFont(font);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, Palette::textSecondary());
    caption->setPalette(palette);
    caption->setContentsMargins(4, 0, 4, 0);
    caption->setObjectName(QStringLiteral("caption"));
    layout->addWidget(caption);
    layout->addWidget(m_card);
    m_rows = new QVBoxLayout(m_card);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
}

void SettingsSection::addRow(QWidget *row)
{
    // Reparenting to the card is what lets keyboardArea stop at the row as the card's direct
    // child.
    row->setParent(m_card);
    m_rows->addWidget(row);
}

void SettingsSection::addDivider() { m_rows->addWidget(new SettingsRowDivider(m_card)); }

QRect SettingsSection::keyboardArea(const QWidget *control) const
{
    const QWidget *row = control;
    // For a control outside the card, the walk runs past the top-level widget and ends at null.
    while (row && row->parentWidget() != m_card)
        row = row->parentWidget();
    if (!row)
        return {};
    const QRect rowArea(row->mapTo(this, QPoint()), row->size());
    const QLayoutItem *first = m_rows->count() > 0 ? m_rows->itemAt(0) : nullptr;
    if (first && first->widget() == row)
        return rowArea.united(QRect(0, 0, width(), 1));
    return rowArea;
}
