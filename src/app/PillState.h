#pragma once

#include <QString>

// What the floating pill shows. No value (std::optional empty) means the pill is hidden.
struct PillState
{
    enum class Kind { recording, wrappingUp, processing, error, resultCompact, resultExpanded };

    Kind kind = Kind::resultCompact;
    QString elapsed;      // recording, wrappingUp: e.g. "0:14"
    QString totalDisplay; // recording, wrappingUp: e.g. "3:00"
    QString stepLabel;    // processing
    QString message;      // error: the failure's fixed sentence
    bool retryable = false;

    static PillState recording(QString elapsed, QString total) { return {Kind::recording, std::move(elapsed), std::move(total), {}, {}, false}; }
    static PillState wrappingUp(QString elapsed, QString total) { return {Kind::wrappingUp, std::move(elapsed), std::move(total), {}, {}, false}; }
    static PillState processing(QString stepLabel) { return {Kind::processing, {}, {}, std::move(stepLabel), {}, false}; }
    static PillState error(QString message, bool retryable) { return {Kind::error, {}, {}, {}, std::move(message), retryable}; }
    static PillState resultCompact() { return {Kind::resultCompact, {}, {}, {}, {}, false}; }
    static PillState resultExpanded() { return {Kind::resultExpanded, {}, {}, {}, {}, false}; }

    // Same case and equal payload; fields a case does not use are always empty.
    bool operator==(const PillState &) const = default;
};
