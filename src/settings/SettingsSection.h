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
    // What to bring into view for `control`, one of the section's own, when it takes the keyboard:
    // its row, and for the first row the caption above it as well. In this section's coordinates;
    // empty when `control` is not in a row of this section.
    QRect keyboardArea(const QWidget *control) const;

private:
    QString m_title;
    QWidget *m_card;
    QVBoxLayout *m_rows;
};
