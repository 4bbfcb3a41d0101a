#pragma once

class QLabel;
class QWidget;
class RecentPromptStore;
class UserDefaults;

// A line that says why a file could not be written, shown only while that is so: the history, or
// the settings.
namespace SaveProblemLabel {
QLabel *make(RecentPromptStore &store, QWidget *parent);
QLabel *make(UserDefaults &defaults, QWidget *parent);
} // namespace SaveProblemLabel
