#include "settings/SaveProblemLabel.h"

#include "app/RecentPromptStore.h"
#include "settings/SettingsRowText.h"

#include <QLabel>

namespace {
// `Store` says saveError() and notifies saveErrorChanged.
template <typename Store>
QLabel *make(Store &store, const QString &objectName, const QString &what, QWidget *parent)
{
    QLabel *label = SettingsRowText::problem(objectName, parent);
    auto show = [label, &store, what] {
        const auto error = store.saveError();
        label->setText(error ? QStringLiteral("%1 could not be saved to disk: %2").arg(what, *error) : QString());
        label->setVisible(error.has_value());
    };
    show();
    QObject::connect(&store, &Store::saveErrorChanged, label, show);
    return label;
}
} // namespace

namespace SaveProblemLabel {
QLabel *make(RecentPromptStore &store, QWidget *parent)
{
    return ::make(store, QStringLiteral("historySaveProblem"), QStringLiteral("The history"), parent);
}
} // namespace SaveProblemLabel
