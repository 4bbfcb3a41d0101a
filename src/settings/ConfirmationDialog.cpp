#include "settings/ConfirmationDialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace ConfirmationDialog {

QMessageBox *make(const ConfirmationRequest &request, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(request.message);
    box->setInformativeText(request.informativeText);
    QPushButton *confirm = box->addButton(request.confirmTitle, QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(confirm);
    box->setObjectName(QStringLiteral("confirmation"));
    return box;
}

bool ask(const ConfirmationRequest &request, QWidget *parent)
{
    QMessageBox *box = make(request, parent);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->exec();
    const bool confirmed = box->clickedButton() && box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
    delete box;
    return confirmed;
}
} // namespace ConfirmationDialog
