/*
 * Checks each character's Unicode category for a control character or a line or paragraph
 * separator.
 */
#include "pipeline/ServiceText.h"

namespace ServiceText {

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

} // namespace ServiceText
