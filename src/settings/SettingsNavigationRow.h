#pragma once

#include <QAbstractButton>

// A row that is one button: the label and optional description, a chevron at the right end, a
// faint tint under the pointer. The whole row, empty middle included, takes clicks. Tab reaches it
// (a click leaves the focus where it was); Space or Return runs it.
class SettingsNavigationRow : public QAbstractButton
{
    Q_OBJECT
public:
    SettingsNavigationRow(const QString &label, const QString &description, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_hovered = false;
};
