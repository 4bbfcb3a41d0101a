#pragma once

#include <QList>
#include <QWidget>

// The column every setup step is drawn in: icon, content, accessory and the actions (8 apart),
// 20 apart and centred, with the free height split above and below. Content, accessory and
// actions keep 24 points from the sides. A null slot is left out.
class OnboardingStepLayout : public QWidget
{
    Q_OBJECT
public:
    OnboardingStepLayout(QWidget *icon, QWidget *content, QWidget *accessory, const QList<QWidget *> &actions,
                         QWidget *parent = nullptr);
};
