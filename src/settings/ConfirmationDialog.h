#pragma once

#include "settings/ConfirmationRequest.h"

class QMessageBox;
class QWidget;

// The warning dialog of a ConfirmationRequest.
namespace ConfirmationDialog {
// The dialog, not shown yet (tests take pictures of it).
QMessageBox *make(const ConfirmationRequest &request, QWidget *parent);
// Runs it modally; true only when the confirming button was pressed.
bool ask(const ConfirmationRequest &request, QWidget *parent);
} // namespace ConfirmationDialog
