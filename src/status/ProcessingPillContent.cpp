/*
 * Builds the processing pill as one row: spinner and stage text grouped at the left, a
 * FlexibleSpace, and the cancel button at the right, whose clicks are passed straight on as
 * cancelRequested. Only the stage text changes afterwards.
 */
#include "status/ProcessingPillContent.h"

#include "status/TextButton.h"
#include "widgets/FlexibleSpace.h"
#include "widgets/Palette.h"
#include "widgets/ProgressSpinner.h"
#include "widgets/TextLabel.h"
#include "widgets/UiFont.h"

#include <QHBoxLayout>

ProcessingPillContent::ProcessingPillContent(const QString &stepLabel, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    // 16 px at either end, 10 above and below, 12 between the row's items; spinner and text sit 8
    // apart.
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);

    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    auto *spinner = new ProgressSpinner(Palette::textSecondary(), this);
    spinner->setObjectName(QStringLiteral("spinner"));
    m_step = new TextLabel(stepLabel, UiFont::system(13), Palette::textPrimary(), this);
    m_step->setObjectName(QStringLiteral("stepLabel"));
    status->addWidget(spinner, 0, Qt::AlignVCenter);
    status->addWidget(m_step, 0, Qt::AlignVCenter);
    row->addLayout(status);

    FlexibleSpace::add(row, 12);

    m_cancel = new TextButton(SystemSymbol::Name::xmark, QStringLiteral("Cancel processing"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    connect(m_cancel, &QAbstractButton::clicked, this, &ProcessingPillContent::cancelRequested);
}

void ProcessingPillContent::setStepLabel(const QString &stepLabel)
{
    m_step->setText(stepLabel);
}

QString ProcessingPillContent::stepLabel() const
{
    return m_step->text();
}
