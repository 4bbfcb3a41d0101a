#pragma once

class QLabel;
class QWidget;
class RecentPromptStore;

// A line that says why the history file could not be written, shown only while that is so.
namespace SaveProblemLabel {
QLabel *make(RecentPromptStore &store, QWidget *parent);
} // namespace SaveProblemLabel
