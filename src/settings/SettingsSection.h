#pragma once

#include <QWidget>

class QVBoxLayout;

// A settings section: the title in capitals over a rounded card that holds the rows, one under
// the other. The section separates its rows with dividers itself (addDivider).
class SettingsSection : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsSection(const QString &title, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void addRow(QWidget *row);
    void addDivider();
    QWidget *card() const { return m_card; }

private:
    QString m_title;
    QWidget *m_card;
    QVBoxLayout *m_rows;
};
