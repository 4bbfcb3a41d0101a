#pragma once

#include <QWidget>

class BalancedLabel;

// A settings row: the label and its optional description on the left, a control at the right
// end, centred vertically on the text. 20 px at the sides, `verticalPadding` above and below.
class SettingsRow : public QWidget
{
    Q_OBJECT
public:
    SettingsRow(const QString &label, const QString &description, int verticalPadding, QWidget *trailing,
                QWidget *parent = nullptr);

    // The description follows live state in some rows (the microphone permission).
    void setDescription(const QString &description);
    QString description() const;
    QWidget *trailing() const { return m_trailing; }

private:
    BalancedLabel *m_description = nullptr;
    QWidget *m_trailing;
};
