#pragma once

#include "app/RecentPrompt.h"
#include "common/Error.h"
#include "common/Result.h"

#include <QByteArray>
#include <QList>

// The bytes of the history file: a UTF-8 JSON array, newest entry first, each entry an object
// with the members "id", "prompt", "timestamp", "title" in that order, one member per line,
// two-space indentation, " : " between key and value, "/" escaped as "\/", the id upper-case
// and the timestamp in UTC with whole seconds ("2026-12-13T15:29:09Z").
namespace RecentPromptFile {

QByteArray encode(const QList<RecentPrompt> &prompts);

// Accepts any JSON layout; no bytes (or white space only) are no entries. Every entry needs all four members as strings, an id in the 36-digit
// form (either case) and an ISO 8601 timestamp with whole seconds; one bad entry makes the whole
// file unreadable. Other members are ignored. Only the first `keep` entries are returned (every
// entry is checked all the same).
Result<QList<RecentPrompt>, Error> decode(const QByteArray &bytes, qsizetype keep);

// The largest file encode() writes for `count` entries whose prompts each came whole out of an
// answer of at most `longestAnswerBytes` bytes of JSON.
qint64 largestSize(qsizetype count, qint64 longestAnswerBytes);

} // namespace RecentPromptFile
