/*
 * Gives gtest printers for Qt strings and byte arrays, recent prompts and key chords, so failure
 * messages show readable text.
 */
#pragma once

#include "app/RecentPrompt.h"
#include "platform/input/KeyChord.h"

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable gtest failure messages for Qt text types (found by argument-dependent lookup).
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray &bytes, std::ostream *os) { *os << '"' << bytes.toStdString() << '"'; }
// The quoted prompt, then its timestamp in ISO form with milliseconds.
inline void PrintTo(const RecentPrompt &entry, std::ostream *os)
{
    *os << '"' << entry.prompt.toStdString() << "\" at " << entry.timestamp.toString(Qt::ISODateWithMs).toStdString();
}
// An invalid chord prints as "(no chord)" instead of its string.
inline void PrintTo(const KeyChord &chord, std::ostream *os)
{
    *os << (chord.isValid() ? chord.toString().toStdString() : std::string("(no chord)"));
}
