#include "settings/SaveProblemLabel.h"

#include "app/RecentPromptStore.h"
#include "settings/SettingsRowText.h"
#include "status/Palette.h"

#include <QLabel>

namespace SaveProblemLabel {
QLabel *make(RecentPromptStore &store, QWidget *parent)
{
    QLabel *label = SettingsRowText::description(QString(), parent);
    label->setObjectName(QStringLiteral("historySaveProblem"));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::amber());
    label->setPalette(palette);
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
