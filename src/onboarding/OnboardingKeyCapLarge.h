#pragma once

#include <QWidget>

// One key of the hot key, large: the label (20 semibold) on a faint 48-point key with a faint
// edge. A long key name ("Super") widens the key instead of being cut.
class OnboardingKeyCapLarge : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingKeyCapLarge(const QString &label, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};
