#pragma once

#include <QWidget>

class TextButton;
class TextLabel;

// The pill while a recording is processed: spinner, the stage text (never truncated) and
// "Cancel processing".
class ProcessingPillContent : public QWidget
{
    Q_OBJECT
public:
    explicit ProcessingPillContent(const QString &stepLabel, QWidget *parent = nullptr);

    void setStepLabel(const QString &stepLabel);
    QString stepLabel() const;
    TextButton *cancelButton() const { return m_cancel; }

signals:
    void cancelRequested();

private:
    TextLabel *m_step;
    TextButton *m_cancel;
};
