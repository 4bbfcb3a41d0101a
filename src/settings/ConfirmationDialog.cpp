#include "settings/ConfirmationDialog.h"

#include "settings/SettingsButton.h"
#include "widgets/BalancedLabel.h"
#include "widgets/Palette.h"
#include "widgets/SymbolView.h"
#include "widgets/UiFont.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QLabel *wrappedText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new BalancedLabel(text, font, color, parent);
    label->setFixedWidth(ConfirmationDialog::kTextWidth);
    return label;
}
} // namespace

ConfirmationDialog::ConfirmationDialog(const ConfirmationRequest &request, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_confirm(new SettingsButton(SettingsButton::Style::destructive, request.confirmTitle, this)),
      m_cancel(new SettingsButton(SettingsButton::Style::secondary, QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("confirmation"));
    setWindowTitle(QStringLiteral("Lumko"));
    // Blocks its own window only: the hot key's selector, the pill, the tray panel and the setup
    // window stay usable while the question waits.
    setWindowModality(Qt::WindowModal);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 16);
    outer->setSpacing(16);
    auto *mark = new SymbolView(SystemSymbol::Name::exclamationmarkTriangleFill, 28, QFont::Normal, Palette::amber(), this);
    outer->addWidget(mark, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    QLabel *message = wrappedText(request.message, UiFont::system(13, QFont::DemiBold), Palette::textPrimary(), this);
    message->setObjectName(QStringLiteral("confirmationMessage"));
    column->addWidget(message);
    QLabel *details = wrappedText(request.informativeText, UiFont::system(12), Palette::textSecondary(), this);
    details->setObjectName(QStringLiteral("confirmationDetails"));
    column->addWidget(details);
    column->addSpacing(14);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    outer->addLayout(column);
    outer->setSizeConstraint(QLayout::SetFixedSize); // as large as the text, never resized

    connect(m_confirm, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    setTabOrder(m_cancel, m_confirm);
    m_confirm->setFocus(Qt::OtherFocusReason);
}

bool ConfirmationDialog::ask(const ConfirmationRequest &request, QWidget *parent)
{
    // The rest of Lumko runs on while the question waits, and may take its window away (Quit
    // from the tray panel): the dialog then goes with it, and nothing was confirmed.
    const QPointer<ConfirmationDialog> dialog = new ConfirmationDialog(request, parent);
    const bool confirmed = dialog->exec() == QDialog::Accepted && dialog;
    delete dialog.data();
    return confirmed;
}

void ConfirmationDialog::keyPressEvent(QKeyEvent *event)
{
    // Return answers with the focused button, and with the default one when none has the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            (m_cancel->hasFocus() ? m_cancel : m_confirm)->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void ConfirmationDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::raisedBackground());
}
