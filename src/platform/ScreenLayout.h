#pragma once

#include <QRect>
#include <QString>

#include <optional>
#include <vector>

// The screens as the application's windows see them, in logical pixels: what the screen capture
// needs to pair the display's monitors with the screens a selection refers to. Main thread.
class ScreenLayout
{
public:
    struct Screen
    {
        QString name;   // the name a selection refers to (the RandR output's name on X11)
        QRect geometry; // global logical coordinates
    };

    virtual ~ScreenLayout() = default;

    // In the usual order; empty when there is no screen.
    virtual std::vector<Screen> screens() const = 0;
    // The screen under the pointer, else the primary screen; absent with no screen at all.
    virtual std::optional<Screen> screenUnderPointer() const = 0;
    // Device pixels per logical pixel (one factor for the whole desktop).
    virtual double devicePixelRatio() const = 0;
};
