#pragma once

#include <QString>

class BalancedLabel;
class QLabel;
class QWidget;

// The text block of the settings rows: the label (13, semibold) over an optional description
// (12, wrapping onto as many lines as it needs, its lines balanced). Both are plain text.
namespace SettingsRowText {
QWidget *make(const QString &label, const QString &description, QWidget *parent);
// A wrapping plain-text label in the description style, for texts under a control.
BalancedLabel *description(const QString &text, QWidget *parent);
// A line in the description style, in amber, that says what went wrong (inset like a row's text).
BalancedLabel *problem(const QString &objectName, QWidget *parent);
// The label's style alone.
QLabel *label(const QString &text, QWidget *parent);
} // namespace SettingsRowText
