/*
 * A widget that records a new global shortcut from key presses. startRecording suspends the hot
 * keys through recorderStarted. Each key goes through ChordRecording::keyPressed, whose action
 * either updates the shown text or ends the recording through finish, which stores any result,
 * calls recorderStopped and emits changed. Losing focus to anything but a popup cancels, and the
 * destructor stops a recording still running, so every recorderStarted is matched by one
 * recorderStopped.
 */
#include "widgets/ShortcutRecorder.h"

#include "app/GlobalShortcuts.h"
#include "widgets/ChordRecording.h"
#include "widgets/ContinuousRoundedRect.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr qreal kRadius = 6;
constexpr int kFontSize = 12;
constexpr int kTextInset = 8;

QFont textFont()
{
    return UiFont::system(kFontSize);
}
} // namespace

ShortcutRecorder::ShortcutRecorder(GlobalShortcuts &shortcuts, ShortcutName name, QWidget *parent)
    : QWidget(parent), m_shortcuts(shortcuts), m_name(std::move(name)), m_text(ChordRecording::prompt)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setToolTip(QStringLiteral("Press the new shortcut — Esc cancels, Backspace clears"));
}

ShortcutRecorder::~ShortcutRecorder()
{
    // Never leave the hot key suspended.
    if (m_recording) {
        m_recording = false;
        m_shortcuts.recorderStopped();
    }
}

QSize ShortcutRecorder::sizeHint() const
{
    // Wide enough for the longest thing it says.
    const QFontMetrics metrics(textFont());
    int width = kMinimumWidth;
    // The refusal hint is measured even while it is not shown, so its width is reserved in
    // advance.
    for (const QString &text : {m_text, ChordRecording::refusedHint})
        width = qMax(width, metrics.horizontalAdvance(text) + 2 * kTextInset);
    return QSize(width, kMinimumHeight);
}

void ShortcutRecorder::startRecording()
{
    // A second start is ignored, so recorderStarted is never called twice without a stop in
    // between.
    if (m_recording)
        return;
    m_recording = true;
    setText(ChordRecording::prompt, false);
    m_shortcuts.recorderStarted();
}

void ShortcutRecorder::cancelRecording()
{
    finish(std::nullopt);
}

// The doubly optional argument separates three outcomes: nullopt cancels with nothing stored, an
// empty inner optional clears the shortcut, and a chord sets it.
void ShortcutRecorder::finish(const std::optional<std::optional<KeyChord>> &stored)
{
    // Does nothing when no recording is running, so a cancel after a recording has finished emits
    // nothing.
    if (!m_recording)
        return;
    // Stored first: the grabs resume with the new chord when the recording ends.
    if (stored)
        m_shortcuts.setShortcut(m_name, *stored);
    m_recording = false;
    m_shortcuts.recorderStopped();
    // changed fires only for a stored result, and only after recorderStopped, so listeners see the
    // recording already over.
    if (stored)
        emit changed(*stored);
}

void ShortcutRecorder::setText(const QString &text, bool refused)
{
    m_text = text;
    m_refused = refused;
    // sizeHint depends on m_text, so the layout is asked to measure the widget again.
    updateGeometry();
    update();
}

bool ShortcutRecorder::event(QEvent *event)
{
    // Tab and Shift+Tab are keys to record here, not focus moves.
    if (event->type() == QEvent::KeyPress && m_recording) {
        // QWidget::event would turn Tab into a focus move before keyPressEvent saw it, so while
        // recording the key goes to keyPressEvent directly.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    // Keep window shortcuts (Ctrl+W, Esc closing a dialog) from taking the keys being recorded.
    if (event->type() == QEvent::ShortcutOverride && m_recording) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent *event)
{
    if (!m_recording) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Every key is accepted while recording so it does not propagate to the parent.
    event->accept();
    const ChordRecording::Step step = ChordRecording::keyPressed(event->key(), event->modifiers());
    switch (step.action) {
    case ChordRecording::Action::keepReading:
        // A refused key shows the hint in amber until the next press; any other key shows the
        // modifiers now held.
        setText(step.refused ? ChordRecording::refusedHint : ChordRecording::heldText(event->modifiers()), step.refused);
        return;
    case ChordRecording::Action::cancel:
        finish(std::nullopt);
        return;
    case ChordRecording::Action::clear:
        // An empty inner optional clears the stored chord rather than cancelling the recording.
        finish(std::optional<KeyChord>());
        return;
    case ChordRecording::Action::record:
        finish(step.chord);
        return;
    }
}

void ShortcutRecorder::keyReleaseEvent(QKeyEvent *event)
{
    if (!m_recording) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    // A refusal hint stays through key releases; otherwise the text follows the modifiers still
    // held.
    if (!m_refused)
        setText(ChordRecording::heldText(event->modifiers()), false);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // A popup of our own (a tooltip) takes nothing from the recording.
    if (event->reason() != Qt::PopupFocusReason)
        cancelRecording();
}

void ShortcutRecorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px stroke on whole pixels instead of across two.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = ContinuousRoundedRect::path(frame, kRadius);
    painter.fillPath(shape, Palette::surface());
    painter.strokePath(shape, QPen(m_recording ? Palette::accent() : Palette::hairline(), 1.0));
    painter.setFont(textFont());
    // The prompt is drawn tertiary, any other text primary, and a refusal amber.
    const bool held = m_text != ChordRecording::prompt;
    painter.setPen(m_refused ? Palette::amber() : held ? Palette::textPrimary() : Palette::textTertiary());
    painter.drawText(frame.adjusted(kTextInset, 0, -kTextInset, 0), Qt::AlignCenter, m_text);
}
