/*
 * Builds the error pill's single row: warning sign, message, a flexible gap, an optional Retry
 * button and the dismiss cross, each centred vertically. Clicks on the two buttons are forwarded
 * as retryRequested and dismissRequested, and neither size hint ever reports a height under
 * kMinimumHeight.
 */
#include "status/ErrorPillContent.h"

#include "status/TextButton.h"
#include "widgets/ElidedText.h"
#include "widgets/FlexibleSpace.h"
#include "widgets/Palette.h"
#include "widgets/SymbolButton.h"
#include "widgets/SymbolView.h"
#include "widgets/UiFont.h"

#include <QHBoxLayout>

ErrorPillContent::ErrorPillContent(const QString &message, bool retryable, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);

    // Parented to this widget, like the other children, so Qt deletes it with the pill.
    auto *sign = new SymbolView(SystemSymbol::Name::exclamationmarkTriangleFill, 14, QFont::Normal, Palette::amber(), this);
    sign->setObjectName(QStringLiteral("warningSign"));
    row->addWidget(sign, 0, Qt::AlignVCenter);

    m_message = new ElidedText(message, UiFont::system(13), Palette::textPrimary(), 2, this);
    m_message->setObjectName(QStringLiteral("message"));
    row->addWidget(m_message, 0, Qt::AlignVCenter);

    FlexibleSpace::add(row, 12);

    // Without retry the button is never made, m_retry stays null and retryRequested is never
    // emitted from here.
    if (retryable) {
        m_retry = new TextButton(SystemSymbol::Name::arrowClockwise, QStringLiteral("Retry"), this);
        m_retry->setObjectName(QStringLiteral("retryButton"));
        row->addWidget(m_retry, 0, Qt::AlignVCenter);
        connect(m_retry, &QAbstractButton::clicked, this, &ErrorPillContent::retryRequested);
    }

    m_dismiss = new SymbolButton(SystemSymbol::Name::xmark, 10, QFont::Medium, Palette::textSecondary(), 6, this);
    m_dismiss->setObjectName(QStringLiteral("dismissButton"));
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    connect(m_dismiss, &QAbstractButton::clicked, this, &ErrorPillContent::dismissRequested);
}

void ErrorPillContent::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString ErrorPillContent::message() const
{
    return m_message->text();
}

int ErrorPillContent::heightForWidth(int width) const
{
    // The layout's height for this width wins when taller; a one-line message that lays out lower
    // still gets kMinimumHeight.
    return std::max(kMinimumHeight, QWidget::heightForWidth(width));
}

QSize ErrorPillContent::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    return {hint.width(), std::max(kMinimumHeight, hint.height())};
}
