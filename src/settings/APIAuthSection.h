#pragma once

#include "settings/APIKeyFieldModel.h"
#include "settings/SettingsSection.h"

class BalancedLabel;
class QLabel;
class QLineEdit;
class SettingsButton;
class SettingsStatusPill;
class SymbolButton;
struct SettingsServices;

#include <optional>

// "API & Authentication": the key field (masked unless revealed), its status pill, what went
// wrong with the keyring when something did, and "Revalidate". The section makes its own model,
// so a new section reads the stored key again; given the stored key as a section of a moment ago
// knew it, it shows that from its first frame while it reads. The field commits its key on Return
// and whenever the keyboard moves from it to another control, edited or not: a key without a
// verdict is tried again.
class APIAuthSection : public SettingsSection
{
    Q_OBJECT
public:
    explicit APIAuthSection(const SettingsServices &services, std::optional<QString> knownStoredKey = std::nullopt,
                            QWidget *parent = nullptr);

    APIKeyFieldModel &model() const { return *m_model; }
    QLineEdit *keyField() const { return m_field; }
    SettingsStatusPill *statusPill() const { return m_pill; }
    SettingsButton *revalidateButton() const { return m_revalidate; }
    BalancedLabel *problemLabel() const { return m_problem; }

    // The page is going: an edit not committed yet is dropped, not committed by the field losing
    // the focus as it goes.
    void discardEdit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void commit(APIKeyFieldModel::CommitTrigger trigger);
    void refresh();

    APIKeyFieldModel *m_model;
    QLineEdit *m_field;
    SymbolButton *m_reveal; // one button for both states: it keeps the keyboard as it flips
    bool m_commitsOnFocusLoss = true;
    bool m_editedSinceCommit = false;
    SettingsStatusPill *m_pill;
    SettingsButton *m_revalidate;
    BalancedLabel *m_problem;
};
