/*
 * Builds the history's save-problem line and refreshes its text and visibility from the store
 * right away, then again on each saveErrorChanged.
 */
#include "settings/SaveProblemLabel.h"

#include "app/RecentPromptStore.h"
#include "settings/SettingsRowText.h"
#include "widgets/BalancedLabel.h"

#include <QLabel>

namespace SaveProblemLabel {
QLabel *make(RecentPromptStore &store, QWidget *parent)
{
    BalancedLabel *label = SettingsRowText::problem(QStringLiteral("historySaveProblem"), parent);
    // The connection uses the label as its context, so it ends when the label is destroyed, even
    // though the lambda holds the store by reference.
    auto show = [label, &store] {
        const auto error = store.saveError();
        label->setText(error ? QStringLiteral("The history could not be saved to disk: %1").arg(*error) : QString());
        label->setVisible(error.has_value());
    };
    show();
    QObject::connect(&store, &RecentPromptStore::saveErrorChanged, label, show);
    return label;
}
} // namespace SaveProblemLabel
