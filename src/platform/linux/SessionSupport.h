#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

// Whether Lumko can record in this desktop session. It records through X11 only: in a Wayland
// session the X11 display is XWayland's, which shows other applications' windows as black, and
// without any display there is nothing to record. Reads the environment only.
namespace SessionSupport {
// Why this session cannot be recorded, for the log; none when it is an X11 session.
std::optional<QString> unsupportedReason(const QProcessEnvironment &environment);
// True when neither an X11 nor a Wayland display is named: Qt has nothing to show windows on.
bool hasNoDisplay(const QProcessEnvironment &environment);
} // namespace SessionSupport
