#pragma once

#include <QAbstractButton>

// A row that is one button: the label and optional description, a chevron at the right end, a
// faint tint under the pointer. The whole row, empty middle included, takes clicks.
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

private:
    bool m_hovered = false;
};
