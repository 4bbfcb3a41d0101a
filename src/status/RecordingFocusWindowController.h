#pragma once

#include "pipeline/SelectionRect.h"

#include <QObject>
#include <QPointer>

class DesktopCompositing;
class AppState;
class QScreen;
class RecordingFocusView;

// Dims everything on the recorded screen except the selected rectangle while a recording of a
// selection runs (recording, wrapping up, auto-stopped); hidden otherwise, and never shown for a
// recording without a selection. It follows only the recording state and the selection, not the
// elapsed time or the level meter. The window is made on first use and then reused.
class RecordingFocusWindowController : public QObject
{
    Q_OBJECT
public:
    // `compositing`: the desktop's, which must outlive the controller; none means always composited.
    explicit RecordingFocusWindowController(AppState &appState, const DesktopCompositing *compositing = nullptr,
                                            QObject *parent = nullptr);
    ~RecordingFocusWindowController() override;

    // Starts following the application state (once, right after creation).
    void startObservingAppState();

    // Null until the first recording with a selection.
    RecordingFocusView *window() const;

    void apply();
    void makeWindowIfNeeded();
    // The screen of a selection (by name, else by intersection, else the main screen), or null.
    static QScreen *screen(const SelectionRect &selection);

private:
    AppState &m_appState;
    const DesktopCompositing *m_compositing;
    QPointer<RecordingFocusView> m_window;
    bool m_observing = false;
};
