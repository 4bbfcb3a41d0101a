/*
 * Builds a row from the shared text block, a flexible gap and an optional trailing control. It
 * keeps a pointer to the text block's description label so the text can be changed later.
 */
#include "settings/SettingsRow.h"

#include "settings/SettingsRowText.h"
#include "widgets/BalancedLabel.h"
#include "widgets/FlexibleSpace.h"

#include <QHBoxLayout>
#include <QLabel>

SettingsRow::SettingsRow(const QString &label, const QString &description, int verticalPadding, QWidget *trailing,
                         QWidget *parent)
    : QWidget(parent), m_trailing(trailing)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, verticalPadding, 20, verticalPadding);
    layout->setSpacing(16);
    QWidget *text = SettingsRowText::make(label, description, this);
    // This finds the label by the object name that SettingsRowText gives it. It is null when the
    // description was empty at construction, because then no label is made; setDescription then
    // does nothing and description() returns an empty string.
    m_description = text->findChild<BalancedLabel *>(QStringLiteral("description"));
    layout->addWidget(text, 1);
    FlexibleSpace::add(layout, 12);
    // A null trailing control leaves only the text and the gap.
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
}

void SettingsRow::setDescription(const QString &description)
{
    if (m_description)
        m_description->setText(description);
}

QString SettingsRow::description() const { return m_description ? m_description->text() : QString(); }
