/*
 * Builds the recording pill's row: the status dot, the elapsed and total time labels, the level
 * meter, a stretch, then Cancel and Stop. Clicks on the two buttons are forwarded as
 * cancelRequested and stopRequested. The elapsed and total texts are replaced at once. New audio
 * levels are animated instead: setAudioLevels stores the bars drawn now in m_fromLevels and the
 * target in m_toLevels. A 100 ms ease-out animation then runs from 0 to 1, and its valueChanged
 * handler in the constructor blends the two lists bar by bar.
 */
#include "status/RecordingPillContent.h"

#include "status/CapsuleButton.h"
#include "status/TextButton.h"
#include "widgets/CircleView.h"
#include "widgets/Easing.h"
#include "widgets/FlexibleSpace.h"
#include "widgets/Palette.h"
#include "widgets/PulsingDot.h"
#include "widgets/TextLabel.h"
#include "widgets/UiFont.h"
#include "widgets/WaveformView.h"

#include <QHBoxLayout>
#include <QVariantAnimation>

namespace {
// The total is shown as a suffix to the elapsed label: a totalDisplay of "5:00" becomes " / 5:00".
QString totalText(const QString &totalDisplay) { return QStringLiteral(" / ") + totalDisplay; }
} // namespace

RecordingPillContent::RecordingPillContent(const QString &elapsed, const QString &totalDisplay, const QColor &dotColor,
                                           const QColor &accentColor, bool pulsingDot, const std::optional<QList<qreal>> &audioLevels,
                                           QWidget *parent)
    : QWidget(parent), m_meterAnimation(new QVariantAnimation(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(12);

    // Both kinds are stored as a CircleView, so whether the dot pulses is fixed for the content's
    // life.
    m_dot = pulsingDot ? new PulsingDot(dotColor, 8, this) : new CircleView(dotColor, 8, this);
    m_dot->setObjectName(QStringLiteral("statusDot"));
    row->addWidget(m_dot, 0, Qt::AlignVCenter);

    auto *time = new QHBoxLayout;
    time->setSpacing(0);
    m_elapsed = new TextLabel(elapsed, UiFont::monospaced(13, QFont::DemiBold), accentColor, this);
    m_elapsed->setObjectName(QStringLiteral("elapsed"));
    m_total = new TextLabel(::totalText(totalDisplay), UiFont::monospaced(13), Palette::textSecondary(), this);
    m_total->setObjectName(QStringLiteral("total"));
    time->addWidget(m_elapsed, 0, Qt::AlignVCenter);
    time->addWidget(m_total, 0, Qt::AlignVCenter);
    row->addLayout(time);

    // An absent list becomes an empty one, so the meter starts with no bars. A later absent list
    // then equals m_toLevels and returns early.
    m_toLevels = audioLevels.value_or(QList<qreal>{});
    m_meter = new WaveformView(m_toLevels, accentColor, 2, 2, 16, this);
    m_meter->setObjectName(QStringLiteral("levelMeter"));
    row->addWidget(m_meter, 0, Qt::AlignVCenter);

    FlexibleSpace::add(row, 12);

    m_cancel = new TextButton(SystemSymbol::Name::xmark, QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);

    const CapsuleButton::Look stopLook{10, QFont::DemiBold, UiFont::system(13, QFont::DemiBold), 6, 12, 6};
    m_stop = new CapsuleButton(stopLook, SystemSymbol::Name::stopFill, QStringLiteral("Stop"), Palette::recordingRed(), Palette::white(), this);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    row->addWidget(m_stop, 0, Qt::AlignVCenter);

    connect(m_cancel, &QAbstractButton::clicked, this, &RecordingPillContent::cancelRequested);
    connect(m_stop, &QAbstractButton::clicked, this, &RecordingPillContent::stopRequested);

    m_meterAnimation->setDuration(100);
    m_meterAnimation->setEasingCurve(Easing::easeOut());
    m_meterAnimation->setStartValue(0.0);
    m_meterAnimation->setEndValue(1.0);
    connect(m_meterAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        QList<qreal> bars = m_toLevels;
        // Each bar starts at its target, and only indices present in both lists are blended. With
        // t at 0.5, a bar going from 0.2 to 0.6 is drawn at 0.4.
        for (qsizetype i = 0; i < bars.size() && i < m_fromLevels.size(); ++i)
            bars[i] = m_fromLevels[i] + (m_toLevels[i] - m_fromLevels[i]) * t;
        m_meter->setBars(bars);
    });
}

void RecordingPillContent::setElapsed(const QString &elapsed)
{
    m_elapsed->setText(elapsed);
}

void RecordingPillContent::setTotalDisplay(const QString &totalDisplay)
{
    m_total->setText(::totalText(totalDisplay));
}

void RecordingPillContent::setAudioLevels(const std::optional<QList<qreal>> &audioLevels)
{
    const QList<qreal> levels = audioLevels.value_or(QList<qreal>{});
    // Unchanged levels leave a running glide alone instead of restarting its 100 ms.
    if (levels == m_toLevels)
        return;
    // Glide from what is drawn now; bars that did not exist before start at their new height.
    m_meterAnimation->stop();
    // The bars drawn right now are taken, not the old target, so an interrupted glide continues
    // from the heights on screen.
    m_fromLevels = m_meter->bars();
    // The start list is trimmed to the new length, then padded with the new values. Going from
    // drawn [0.1, 0.5] to three levels [0.3, 0.2, 0.9] gives a start of [0.1, 0.5, 0.9], so the
    // third bar appears at its final height.
    m_fromLevels.resize(std::min(m_fromLevels.size(), levels.size()));
    for (qsizetype i = m_fromLevels.size(); i < levels.size(); ++i)
        m_fromLevels.append(levels[i]);
    m_toLevels = levels;
    // The meter gets the new bar count before the animation starts, rather than on its first
    // frame.
    m_meter->setBars(m_fromLevels); // the row takes its new width at once
    m_meterAnimation->start();
}

// Both values are read back from the labels, so totalText includes the " / " prefix.
QString RecordingPillContent::elapsedText() const { return m_elapsed->text(); }
QString RecordingPillContent::totalText() const { return m_total->text(); }
