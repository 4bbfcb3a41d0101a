#pragma once

#include "app/ShortcutName.h"
#include "platform/input/GlobalShortcut.h"

#include <QWidget>

#include <optional>

class GlobalShortcuts;
class IdleKeycapDisplay;
class QHBoxLayout;
class QLabel;
class ShortcutRecorder;

// One global shortcut shown as key caps ("Super" "Shift" "R") or "None". A click anywhere on it
// turns it into the recorder field, which takes the keyboard at once; when the recorder stores a
// chord or stops reading (any recorder: GlobalShortcuts::recorderActiveChanged with false) it turns
// back into key caps read afresh from the stored chord. The display never stores a chord itself.
// When the desktop refused the chord (another program holds it, or it cannot be grabbed) the caps
// are outlined in amber with a short note before them saying so. Tab reaches it (the caps show the
// focus ring); Space or Return starts recording, as a click does.
class HotkeyDisplay : public QWidget
{
    Q_OBJECT
public:
    static inline const QString toolTipText = QStringLiteral("Click to record a new shortcut");
    static inline const QString takenText = QStringLiteral("In use by another app");
    static inline const QString failedText = QStringLiteral("Could not be set");

    HotkeyDisplay(GlobalShortcuts &shortcuts, ShortcutName name, QWidget *parent = nullptr);
    ~HotkeyDisplay() override;

    bool isRecording() const { return m_isRecording; }
    // Grows each time the caps are read afresh.
    int refreshTick() const { return m_refreshTick; }

    // Null while idle / while recording.
    ShortcutRecorder *recorder() const { return m_recorder; }
    IdleKeycapDisplay *keycaps() const { return m_keycaps; }
    // The note shown for a refused grab; empty when the grab is fine.
    QString warningText() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setRecording(bool recording);
    void refresh();
    void showOutcome();

    GlobalShortcuts &m_shortcuts;
    ShortcutName m_name;
    bool m_isRecording = false;
    int m_refreshTick = 0;
    QHBoxLayout *m_layout;
    QLabel *m_warning;
    IdleKeycapDisplay *m_keycaps = nullptr;
    ShortcutRecorder *m_recorder = nullptr;
};
