/*
 * Stacks a title line over the content: the label, a flexible gap and the trailing control on one
 * line, then the `below` widget under it. The row has 20 px at the sides, 14 px above and below,
 * and 8 px between the line and the content.
 */
#include "settings/SettingsStackedRow.h"

#include "settings/SettingsRowText.h"
#include "widgets/FlexibleSpace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SettingsStackedRow::SettingsStackedRow(const QString &label, QWidget *trailing, QWidget *below, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(8);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(16);
    titleLine->addWidget(SettingsRowText::label(label, this));
    FlexibleSpace::add(titleLine, 12);
    titleLine->addWidget(trailing, 0, Qt::AlignVCenter);
    column->addLayout(titleLine);
    column->addWidget(below);
}
