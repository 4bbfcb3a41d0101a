/*
 * Turns a KeyChord into the labels of its key caps: each held modifier taken in a fixed order,
 * then whatever remains of the chord's text once the leading modifier names are stripped. capWidth
 * sizes a cap from its label's measured width.
 */
#include "widgets/HotkeyKeys.h"

#include <QtGlobal>

#include <array>

namespace HotkeyKeys {
namespace {
constexpr std::array<Qt::KeyboardModifier, 4> kCapOrder{Qt::MetaModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                                        Qt::AltModifier};
constexpr qreal kMinimumCap = 28;
// 4 of space beside the label, plus the 6 the cap's rounded end takes in at the label's height.
constexpr qreal kWideLabelPadding = 10;
} // namespace

QString keyLabel(const QString &displayText)
{
    QString rest = displayText;
    // Repeats until a pass strips nothing, so names in any order are removed: "Ctrl+Shift+R" loses
    // "Ctrl+" in the first pass and "Shift+" in the second, and a third pass stops at "R".
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (Qt::KeyboardModifier modifier : kCapOrder) {
            const QString prefix = KeyChord::modifierText(modifier) + QLatin1Char('+');
            // "Ctrl++": the last "+" is the key itself.
            if (rest.startsWith(prefix) && rest.size() > prefix.size()) {
                rest = rest.mid(prefix.size());
                dropped = true;
            }
        }
    }
    return rest;
}

std::optional<QStringList> keys(const std::optional<KeyChord> &shortcut)
{
    if (!shortcut)
        return std::nullopt;
    QStringList list;
    for (Qt::KeyboardModifier modifier : kCapOrder) {
        if (shortcut->modifiers().testFlag(modifier))
            list << KeyChord::modifierText(modifier);
    }
    if (const QString label = keyLabel(shortcut->toString()); !label.isEmpty())
        list << label;
    // A chord with neither modifiers nor a label shows as no chord.
    if (list.isEmpty())
        return std::nullopt;
    return list;
}

qreal capWidth(qreal textWidth, qsizetype characterCount)
{
    // Example: "R" measuring 8 gets the minimum of 28; "Space" measuring 40 gets 40 + 20 = 60.
    const qreal padding = characterCount >= 2 ? 2 * kWideLabelPadding : 0;
    return qMax(kMinimumCap, textWidth + padding);
}

} // namespace HotkeyKeys
