/*
 * Wraps escaped text in a non-wrapping paragraph so the tooltip shows it literally, on one line.
 */
#include "widgets/PlainToolTip.h"

QString PlainToolTip::of(const QString &text)
{
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}
