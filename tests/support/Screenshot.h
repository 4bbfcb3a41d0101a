#pragma once

#include <QString>

class QWidget;

namespace Screenshot {
// The folder for screenshots of widgets under test: "screenshots" next to the test programs' folder
// in the build tree. Created on first use.
QString directory();
// Writes `widget` as "<directory>/<name>.png"; returns the path, or an empty string on failure.
QString save(QWidget *widget, const QString &name);
// Writes what the primary screen shows, in the display's pixels, as "<directory>/<name>.png".
QString saveScreen(const QString &name);
} // namespace Screenshot
