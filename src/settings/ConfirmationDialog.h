#pragma once

#include "settings/ConfirmationRequest.h"

#include <QDialog>

class SettingsButton;

// The warning dialog of a ConfirmationRequest, in the application's dark look: a warning mark,
// the message in bold over the informative text, and the buttons at the bottom right with the
// confirming one the default (Return). Escape and the close button answer "Cancel". The dialog
// is as large as its text needs and cannot be minimised, maximised or resized.
class ConfirmationDialog : public QDialog
{
    Q_OBJECT
public:
    // The width the texts wrap at.
    static constexpr int kTextWidth = 340;

    ConfirmationDialog(const ConfirmationRequest &request, QWidget *parent = nullptr);

    SettingsButton *confirmButton() const { return m_confirm; }
    SettingsButton *cancelButton() const { return m_cancel; }

    // Runs the dialog, modal to `parent`'s window alone; true only when the confirming button was
    // pressed. The dialog is `parent`'s: should `parent` go while it waits, so does the dialog.
    static bool ask(const ConfirmationRequest &request, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsButton *m_confirm;
    SettingsButton *m_cancel;
};
