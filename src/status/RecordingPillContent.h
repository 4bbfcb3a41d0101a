#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class CapsuleButton;
class CircleView;
class QVariantAnimation;
class TextButton;
class TextLabel;
class WaveformView;

// The pill while recording or wrapping up: status dot, elapsed time against the limit, live level
// meter, Cancel and Stop. Colours and the dot's pulse are fixed for the life of the content.
class RecordingPillContent : public QWidget
{
    Q_OBJECT
public:
    RecordingPillContent(const QString &elapsed, const QString &totalDisplay, const QColor &dotColor, const QColor &accentColor,
                         bool pulsingDot, const std::optional<QList<qreal>> &audioLevels, QWidget *parent = nullptr);

    void setElapsed(const QString &elapsed);
    void setTotalDisplay(const QString &totalDisplay);
    // Each new list glides in over 0.1 s (ease-out); an absent list draws no bars.
    void setAudioLevels(const std::optional<QList<qreal>> &audioLevels);

    QString elapsedText() const;
    QString totalText() const;
    CircleView *dot() const { return m_dot; }
    WaveformView *meter() const { return m_meter; }
    TextButton *cancelButton() const { return m_cancel; }
    CapsuleButton *stopButton() const { return m_stop; }

signals:
    void cancelRequested();
    void stopRequested();

private:
    CircleView *m_dot;
    TextLabel *m_elapsed;
    TextLabel *m_total;
    WaveformView *m_meter;
    TextButton *m_cancel;
    CapsuleButton *m_stop;
    QVariantAnimation *m_meterAnimation;
    QList<qreal> m_fromLevels;
    QList<qreal> m_toLevels;
};
