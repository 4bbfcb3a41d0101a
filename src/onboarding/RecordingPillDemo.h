#pragma once

#include <QWidget>

class WaveformView;

// A still picture of the recording pill for the screen-recording step: the pill's pulsing red
// dot and "0:14", its level meter with eight fixed bars, "Cancel" and a white "Stop" capsule, on a
// dark capsule with a faint edge. Nothing in it reacts to clicks; only the dot moves.
class RecordingPillDemo : public QWidget
{
    Q_OBJECT
public:
    static const QList<qreal> &bars();

    explicit RecordingPillDemo(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
