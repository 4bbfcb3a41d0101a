/*
 * Builds a fixed picture of the recording pill as a row of child widgets: the dot with its time, a
 * waveform from bars(), "Cancel" and a StopCapsule. The row sits on a capsule this widget paints
 * itself. Mouse events pass through the widget, and its fixed size policy holds it at its layout's
 * size hint.
 */
#include "onboarding/RecordingPillDemo.h"

#include "onboarding/OnboardingPaint.h"
#include "widgets/Palette.h"
#include "widgets/PulsingDot.h"
#include "widgets/TextLabel.h"
#include "widgets/UiFont.h"
#include "widgets/WaveformView.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
// "Stop" on a white capsule, 10 points left and right, 5 above and below.
class StopCapsule : public TextLabel
{
public:
    explicit StopCapsule(QWidget *parent)
        : TextLabel(QStringLiteral("Stop"), UiFont::system(12, QFont::DemiBold), Palette::ink(), parent)
    {
        setAlignment(Qt::AlignCenter);
        // These margins make the 10-by-5 padding around "Stop".
        setContentsMargins(10, 5, 10, 5);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        const QRectF r(rect());
        // A radius of half the height turns the rectangle into a capsule. The fill is painted
        // first so that the text lands on top of it.
        OnboardingPaint::fill(painter, r, r.height() / 2.0, Palette::white());
        // The fill's painter is ended first, since the base class opens its own painter on the
        // same widget.
        painter.end();
        TextLabel::paintEvent(event);
    }
};
} // namespace

const QList<qreal> &RecordingPillDemo::bars()
{
    // Eight fixed heights, held in one static list that every caller shares.
    static const QList<qreal> values{0.4, 0.7, 0.5, 0.9, 0.6, 0.8, 0.5, 0.7};
    return values;
}

RecordingPillDemo::RecordingPillDemo(QWidget *parent) : QWidget(parent)
{
    // Clicks fall through to whatever lies beneath the picture.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);

    auto *time = new QHBoxLayout;
    time->setSpacing(6);
    time->addWidget(new PulsingDot(Palette::recordingRed(), 8, this), 0, Qt::AlignVCenter);
    time->addWidget(new TextLabel(QStringLiteral("0:14"), UiFont::monospaced(13, QFont::Medium), Palette::textPrimary(), this), 0,
                    Qt::AlignVCenter);
    row->addLayout(time);
    row->addWidget(new WaveformView(bars(), Palette::textSecondary(), 2.5, 2, 16, this), 0, Qt::AlignVCenter);
    row->addWidget(new TextLabel(QStringLiteral("Cancel"), UiFont::system(12), Palette::textSecondary(), this), 0, Qt::AlignVCenter);
    row->addWidget(new StopCapsule(this), 0, Qt::AlignVCenter);
    // The picture keeps its own size instead of stretching with the step's layout.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RecordingPillDemo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF r(rect());
    // Fill, then the hairline edge on the same capsule outline.
    OnboardingPaint::fill(painter, r, r.height() / 2.0, Palette::surface());
    OnboardingPaint::border(painter, r, r.height() / 2.0, Palette::hairline());
}
