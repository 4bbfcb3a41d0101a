#pragma once

#include <QWidget>

class BalancedLabel;

// A box tinted and edged in amber, with the amber warning sign before a wrapping plain text: what
// a window says about a file it could not save or read. The box fills the contents rectangle, so
// margins set on the notice place it in line with what stands around it.
class WarningNotice : public QWidget
{
    Q_OBJECT
public:
    // The text's label is found by `labelName`.
    explicit WarningNotice(const QString &labelName, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

    // A path as the user knows it, for a notice to name: below the home folder, from "~".
    static QString shownPath(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BalancedLabel *m_label;
};
