#pragma once

#include "app/PillState.h"

#include <QList>
#include <QWidget>

#include <optional>

class PillBorder;

// The pill's root view: picks the content for the state, sizes the frame for it (sizeHint) and
// draws the pill's fill and outline. It keeps no state of its own and acts on nothing: every button
// of every content ends in one of the signals below. A change of state kind builds a fresh content
// (dropping e.g. a running copy confirmation); a new payload of the same kind updates it in place.
class PillView : public QWidget
{
    Q_OBJECT
public:
    explicit PillView(const PillState &state, QWidget *parent = nullptr);

    void setState(const PillState &state);
    void setGeneratedPrompt(const std::optional<QString> &prompt);
    void setResultHadNoNarration(bool noNarration);
    void setAudioLevels(const std::optional<QList<qreal>> &levels);
    // The largest frame the pill may take (the room the screen has for it); an expanded result
    // lays itself out within it.
    void setRoom(const QSize &room);

    const PillState &state() const { return m_state; }
    QWidget *content() const { return m_content; }
    // The state's radius at the present height, or the radius a transition has set.
    qreal cornerRadius() const;
    // A transition's radius in place of the state's (none: the state's again).
    void setTransitionRadius(std::optional<qreal> radius);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void stopRequested();
    void cancelRequested();
    void copyRequested();
    void toggleExpandRequested();
    void dismissErrorRequested();
    void retryErrorRequested();
    void dismissResultRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildContent();
    void updateContent();
    void layoutContent();

    PillState m_state;
    std::optional<QString> m_prompt;
    bool m_noNarration = false;
    std::optional<QList<qreal>> m_levels;
    QWidget *m_content = nullptr;
    std::optional<qreal> m_transitionRadius;
    QSize m_room{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    PillBorder *m_border;
};
