#include "app/PrivateTextScrubber.h"

#include <QRegularExpression>

QString scrubPrivateText(const QString &text)
{
    // A file URL or an absolute or home-relative path, not the path part of a web URL.
    static const QRegularExpression path(QStringLiteral(R"((?:file://|(?<![\w:/.~-]))~?/[^\s"'<>()\[\]{},;]*)"));
    static const QRegularExpression bearer(QStringLiteral(R"(\b(Bearer|Basic)\s+\S+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression secret(QStringLiteral(R"((?<![\w-])sk-[\w-]*)"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    // Keys, tokens and hashes: long runs that mix letters and digits.
    static const QRegularExpression token(QStringLiteral(R"((?=[\w-]*\d)(?=[\w-]*[A-Za-z])(?<![\w-])[\w-]{32,})"));

    QString out;
    qsizetype last = 0;
    for (auto it = path.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        QString matched = m.captured();
        while (matched.endsWith(QLatin1Char('/')))
            matched.chop(1);
        out += matched.mid(matched.lastIndexOf(QLatin1Char('/')) + 1);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    out.replace(bearer, QStringLiteral("\\1 [redacted]"));
    out.replace(secret, QStringLiteral("[redacted]"));
    out.replace(token, QStringLiteral("[redacted]"));
    return out;
}
