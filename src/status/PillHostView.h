#pragma once

#include "status/KeyboardLoan.h"
#include "status/Spring.h"

#include <QWidget>

#include <optional>

class AppState;
class PillView;
class PillViewModel;
class QVariantAnimation;
class ScaleEffect;
class DesktopCompositing;
class WindowShape;

// The pill window's root: a frameless, always-on-top, non-activating, translucent window holding
// the PillView for the view model's state, with the result data and level meter read from the
// application state directly. It wires the pill's buttons to the application state and the
// clipboard, plays the short pulse on every flash, and can be dragged by its background. The
// expanded result alone takes the keyboard: when the user expands it or clicks in it (so its text
// can be copied), and Escape collapses it again. Collapsed (Escape, Hide) or dismissed (×), it hands
// the keyboard back to the window of another program it took it from, unless the user has gone to
// another window since; with that window gone, it lets the keyboard go all the same. Tab moves over
// the controls that are drawn, each showing the focus ring; the pill's other states have no control
// that takes the keyboard.
class PillHostView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFlashDownMs = 80;
    static constexpr int kFlashUpMs = 100;
    static constexpr qreal kFlashScale = 0.96;

    // `activeWindow`: the desktop's, which must outlive the view; none: the keyboard is not handed back.
    PillHostView(PillViewModel &viewModel, AppState &appState, const DesktopCompositing *compositing = nullptr,
                 DesktopActiveWindow *activeWindow = nullptr);

    PillView *pillView() const { return m_pill; }
    // The spring for the next change of state (none: the pill takes its new size at once).
    void setContentSpring(std::optional<Spring> spring) { m_pendingSpring = spring; }
    bool isContentAnimating() const;
    // The largest size the pill takes until its present spring settles (its size when at rest).
    QSize transitionExtent() const;
    // Without a compositor the window is cut to the pill's outline.
    bool isComposited() const;
    qreal flashScale() const;
    // The largest size the pill may take on its screen.
    void setRoom(const QSize &room);

    QSize sizeHint() const override;

signals:
    // The pill's frame has come to rest at its new size after a spring.
    void contentSettled();

public:
    // The buttons' effects.
    void copyPrompt();
    void toggleExpand();
    void dismissError();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showState();
    // The pill's new size hint: taken at once, or the running spring's new end.
    void followPillSize();
    void setTakesKeyboard(bool takes);
    // `keep`: none of the pill's controls takes the keyboard.
    void keepKeysFromControls(bool keep);
    void takeKeyboard();
    void setContentSize(const QSizeF &size);
    void layoutPill();
    void startFlash();
    void showFlashAt(qreal ms);

    PillViewModel &m_viewModel;
    AppState &m_appState;
    PillView *m_pill;
    ScaleEffect *m_scale;
    WindowShape *m_shape;
    // The flash's time in milliseconds; the scale is worked out from it and the scale it began at.
    QVariantAnimation *m_scaleAnimation;
    qreal m_flashFrom = 1.0;
    // The pill is centred at the top of the window at its own (possibly animated) size.
    QSizeF m_contentSize;
    QSizeF m_sizeFrom;
    QSizeF m_sizeTo;
    // The corner radius follows the frame: from the shown one to the new state's.
    qreal m_radiusFrom = 0;
    qreal m_radiusTo = 0;
    Spring m_spring;
    std::optional<Spring> m_pendingSpring;
    QVariantAnimation *m_sizeAnimation;
    std::optional<QPoint> m_dragOffset;
    KeyboardLoan m_keyboard;
};
