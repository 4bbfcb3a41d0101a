#pragma once

#include "app/ShortcutName.h"

#include <QWidget>

#include <optional>

class GlobalShortcuts;

// The recorder field of a global shortcut. While it reads keys every global grab is suspended, so
// pressing the current chord records it instead of firing. A recorded chord is stored under the
// name first (GlobalShortcuts::setShortcut), then the grabs resume with it and `changed` follows.
// Escape cancels; Backspace or Delete clears the chord; losing the keyboard focus cancels. The
// key rules are ChordRecording's.
class ShortcutRecorder : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 130;
    static constexpr int kMinimumHeight = 24;

    ShortcutRecorder(GlobalShortcuts &shortcuts, ShortcutName name, QWidget *parent = nullptr);
    ~ShortcutRecorder() override;

    // Starts reading keys (suspends the grabs); does nothing while it reads.
    void startRecording();
    // Stops without a change.
    void cancelRecording();
    bool isRecording() const { return m_recording; }
    // What the field shows now.
    QString text() const { return m_text; }

    QSize sizeHint() const override;

signals:
    // A chord was stored (none: cleared).
    void changed(const std::optional<KeyChord> &chord);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void finish(const std::optional<std::optional<KeyChord>> &stored);
    void setText(const QString &text, bool refused);

    GlobalShortcuts &m_shortcuts;
    ShortcutName m_name;
    bool m_recording = false;
    QString m_text;
    bool m_refused = false;
};
