/*
 * Swaps an IdleKeycapDisplay and a ShortcutRecorder inside one horizontal layout, rebuilding the
 * shown child on every refresh rather than updating it. setRecording flips the mode and calls
 * refresh. refresh tears down the old child, builds the new one, and then calls showOutcome.
 * showOutcome reads the grab outcome from GlobalShortcuts to set the amber note, the caps' warning
 * outline and the tooltip. Each return from recording bumps m_refreshTick before the rebuild.
 */
#include "widgets/HotkeyDisplay.h"

#include "app/GlobalShortcuts.h"
#include "widgets/HotkeyKeys.h"
#include "widgets/IdleKeycapDisplay.h"
#include "widgets/KeyboardActivation.h"
#include "widgets/Palette.h"
#include "widgets/ShortcutRecorder.h"
#include "widgets/UiFont.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace {
constexpr int kWarningFontSize = 11;
constexpr int kWarningGap = 8;
} // namespace

HotkeyDisplay::HotkeyDisplay(GlobalShortcuts &shortcuts, ShortcutName name, QWidget *parent)
    : QWidget(parent), m_shortcuts(shortcuts), m_name(std::move(name)), m_layout(new QHBoxLayout(this)),
      m_warning(new QLabel(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Focus comes by Tab only; a click starts recording instead of focusing the display.
    setFocusPolicy(Qt::TabFocus);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kWarningGap);
    m_warning->setTextFormat(Qt::PlainText);
    m_warning->setFont(UiFont::system(kWarningFontSize));
    QPalette palette = m_warning->palette();
    palette.setColor(QPalette::WindowText, Palette::amber());
    m_warning->setPalette(palette);
    m_warning->hide();
    // The note is added first, so it sits before the caps or recorder added later.
    m_layout->addWidget(m_warning, 0, Qt::AlignVCenter);

    // Any recorder that stops reading, this one's included.
    connect(&m_shortcuts, &GlobalShortcuts::recorderActiveChanged, this, [this](bool isActive) {
        // Only a stop matters; a recorder starting elsewhere leaves this display alone.
        if (isActive)
            return;
        ++m_refreshTick;
        setRecording(false);
    });
    connect(&m_shortcuts, &GlobalShortcuts::grabOutcomeChanged, this, [this](const QString &changed) {
        // Outcomes arrive for every shortcut, but only this display's name triggers a re-read.
        if (changed == m_name.text)
            showOutcome();
    });
    refresh();
}

HotkeyDisplay::~HotkeyDisplay()
{
    // A recorder going with this display stops recording as it goes; nothing here may hear that.
    disconnect(&m_shortcuts, nullptr, this, nullptr);
}

QString HotkeyDisplay::warningText() const
{
    // isVisibleTo(this) ignores whether the display itself is shown, so the note reads correctly
    // before the window appears.
    return m_warning->isVisibleTo(this) ? m_warning->text() : QString();
}

void HotkeyDisplay::mousePressEvent(QMouseEvent *event)
{
    if (!m_isRecording && event->button() == Qt::LeftButton) {
        setRecording(true);
        // Accepted so that the press does not travel on to the parent.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void HotkeyDisplay::keyPressEvent(QKeyEvent *event)
{
    if (!m_isRecording && KeyboardActivation::isSpaceOrReturn(event)) {
        setRecording(true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void HotkeyDisplay::focusInEvent(QFocusEvent *event)
{
    if (m_keycaps)
        m_keycaps->setFocusRing(true);
    QWidget::focusInEvent(event);
}

void HotkeyDisplay::focusOutEvent(QFocusEvent *event)
{
    if (m_keycaps)
        m_keycaps->setFocusRing(false);
    QWidget::focusOutEvent(event);
}

void HotkeyDisplay::setRecording(bool recording)
{
    // Stopping when already stopped still re-reads, since another recorder's stop or a stored
    // chord may have changed the chord these caps show.
    if (recording == m_isRecording) {
        if (!recording)
            refresh(); // a harmless re-read
        return;
    }
    m_isRecording = recording;
    refresh();
}

void HotkeyDisplay::refresh()
{
    // The caps and the recorder are built anew each time; an old recorder may be the one whose
    // signal got us here, so it goes later.
    if (m_keycaps) {
        m_layout->removeWidget(m_keycaps);
        m_keycaps->hide();
        m_keycaps->deleteLater();
        m_keycaps = nullptr;
    }
    if (m_recorder) {
        // Disconnected first, so a changed signal from the recorder being torn down cannot
        // re-enter refresh.
        m_recorder->disconnect(this);
        // The keyboard comes back to the display, not to whatever control follows it.
        if (m_recorder->hasFocus())
            setFocus(Qt::OtherFocusReason);
        m_layout->removeWidget(m_recorder);
        m_recorder->hide();
        m_recorder->deleteLater();
        m_recorder = nullptr;
    }
    if (m_isRecording) {
        m_warning->hide();
        m_recorder = new ShortcutRecorder(m_shortcuts, m_name, this);
        m_layout->addWidget(m_recorder, 0, Qt::AlignVCenter);
        connect(m_recorder, &ShortcutRecorder::changed, this, [this] {
            ++m_refreshTick;
            setRecording(false);
        });
        m_recorder->startRecording();
        m_recorder->setFocus(Qt::MouseFocusReason);
        // The window may take the focus only once the field is on screen.
        QTimer::singleShot(0, m_recorder, [recorder = m_recorder] {
            if (recorder->window())
                recorder->window()->activateWindow();
            recorder->setFocus(Qt::OtherFocusReason);
        });
    } else {
        // A missing chord gives no list of keys, which the caps widget draws as its None text.
        m_keycaps = new IdleKeycapDisplay(HotkeyKeys::keys(m_shortcuts.shortcut(m_name)), this);
        // Mouse-transparent, so clicks on the caps reach this widget's mousePressEvent.
        m_keycaps->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Carries the focus ring over when the display already has the keyboard.
        m_keycaps->setFocusRing(hasFocus());
        m_layout->addWidget(m_keycaps, 0, Qt::AlignVCenter);
    }
    // Cleared here; showOutcome sets it again only when caps exist, so the recorder shows no
    // tooltip.
    setToolTip(QString());
    showOutcome();
    // adjustSize resizes now to fit the new child, and updateGeometry tells the parent layout that
    // the size hint changed.
    adjustSize();
    updateGeometry();
}

void HotkeyDisplay::showOutcome()
{
    // While recording there are no caps; the outcome is shown on the next refresh.
    if (!m_keycaps)
        return;
    const GlobalShortcut::GrabOutcome outcome = m_shortcuts.grabOutcome(m_name);
    const bool taken = outcome == GlobalShortcut::GrabOutcome::taken;
    const bool failed = outcome == GlobalShortcut::GrabOutcome::failed;
    m_warning->setText(taken ? takenText : failed ? failedText : QString());
    m_warning->setVisible(taken || failed);
    m_keycaps->setWarning(taken || failed);
    if (taken || failed) {
        // A chord with no display text shows as an empty string in the tooltip.
        const QString chord = m_shortcuts.displayText(m_name).value_or(QString());
        setToolTip(taken ? QStringLiteral("Another program already uses %1. Click to record a different shortcut.").arg(chord)
                         : QStringLiteral("%1 could not be set as a global shortcut. Click to record a different one.").arg(chord));
    } else {
        setToolTip(toolTipText);
    }
    // Showing or hiding the note changes the width.
    adjustSize();
}
