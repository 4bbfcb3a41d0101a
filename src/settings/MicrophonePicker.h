#pragma once

#include <QComboBox>

class MicrophonePickerModel;

// The "Microphone Source" menu. While on screen it follows the sound server; only a choice the
// user makes is written to the preferences. Drawn like the other settings controls (its list pops
// up in the application's palette); Tab reaches it, Space, Return or Alt+Down opens the list and
// Escape closes the list alone. The wheel passes over it to the page.
class MicrophonePicker : public QComboBox
{
    Q_OBJECT
public:
    explicit MicrophonePicker(MicrophonePickerModel &model, QWidget *parent = nullptr);

    MicrophonePickerModel &model() const { return m_model; }
    // The identifiers of the listed entries, in order ("" for "System Default").
    QStringList entryIDs() const;
    // Whether the chosen name is too long for the control and shows cut with an ellipsis.
    bool isNameCut() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr qreal kInset = 10;
    static constexpr qreal kChevronSize = 9;

    // Where the chosen name is drawn, left of the chevron.
    QRectF nameBox() const;
    void rebuild();
    void showSelection();

    MicrophonePickerModel &m_model;
};
