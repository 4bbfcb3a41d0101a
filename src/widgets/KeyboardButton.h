#pragma once

#include <QAbstractButton>

// A custom-painted button that works from the keyboard: Tab reaches it (a click does not take the
// focus, so it leaves no ring behind) and Space or Return presses it. Each one shows the focus ring
// on its own shape while FocusRing::shows(this).
class KeyboardButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit KeyboardButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
