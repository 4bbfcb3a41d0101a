#pragma once

#include "app/PillState.h"

#include <QObject>

// What the pill window shows, and a counter whose every increment makes the pill pulse once.
// Setters notify only on a real change.
class PillViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PillState pillState READ pillState WRITE setPillState NOTIFY pillStateChanged)
    Q_PROPERTY(qint64 flashTrigger READ flashTrigger WRITE setFlashTrigger NOTIFY flashTriggerChanged)
public:
    using QObject::QObject;

    const PillState &pillState() const { return m_pillState; }
    void setPillState(const PillState &state);
    qint64 flashTrigger() const { return m_flashTrigger; }
    void setFlashTrigger(qint64 value);

signals:
    void pillStateChanged();
    void flashTriggerChanged();

private:
    PillState m_pillState = PillState::recording(QStringLiteral("0:00"), QStringLiteral("3:00"));
    qint64 m_flashTrigger = 0;
};
