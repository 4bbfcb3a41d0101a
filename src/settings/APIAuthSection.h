#pragma once

#include "settings/SettingsSection.h"

class APIKeyFieldModel;
class QLabel;
class QLineEdit;
class SettingsButton;
class SettingsStatusPill;
class SymbolButton;
struct SettingsServices;

// "API & Authentication": the key field (masked unless revealed), its status pill, what went
// wrong with the keyring when something did, and "Revalidate". The section makes its own model,
// so a new section reads the stored key again.
class APIAuthSection : public SettingsSection
{
    Q_OBJECT
public:
    explicit APIAuthSection(const SettingsServices &services, QWidget *parent = nullptr);

    APIKeyFieldModel &model() const { return *m_model; }
    QLineEdit *keyField() const { return m_field; }
    SettingsStatusPill *statusPill() const { return m_pill; }
    SettingsButton *revalidateButton() const { return m_revalidate; }
    QLabel *problemLabel() const { return m_problem; }

    // The page is going: an edit not committed yet is dropped, not committed by the field losing
    // the focus as it goes.
    void discardEdit();

private:
    void refresh();

    APIKeyFieldModel *m_model;
    QLineEdit *m_field;
    SymbolButton *m_reveal;
    SymbolButton *m_hide;
    SettingsStatusPill *m_pill;
    SettingsButton *m_revalidate;
    QLabel *m_problem;
};
