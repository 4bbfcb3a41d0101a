#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>

// One entry of the prompt history. Equality compares all four fields; identity is `id`.
struct RecentPrompt
{
    QUuid id;
    // One-line label made from the prompt when it was added; stored, never recomputed.
    QString title;
    // The prompt, trimmed of white space and newlines at both ends.
    QString prompt;
    // When it was added, or when the same prompt was last added again.
    QDateTime timestamp;

    // Title of a (trimmed) prompt: its first line without leading "#" and "*" markers, at most
    // 80 characters plus "…"; the whole prompt when that line is empty.
    static QString deriveTitle(const QString &trimmedPrompt);

    static constexpr qsizetype maximumTitleLength = 80;

    bool operator==(const RecentPrompt &other) const = default;
};

Q_DECLARE_METATYPE(RecentPrompt)
