#include "settings/SettingsSaveNotice.h"

#include "widgets/DarkStyle.h"

#include <QFileInfo>

SettingsSaveNotice::SettingsSaveNotice(QWidget *parent) : WarningNotice(QStringLiteral("settingsSaveProblem"), parent)
{
    setObjectName(QStringLiteral("settingsSaveNotice"));
    // In line with the root page's cards (the page's scroll bar beside them), and apart from the
    // first of them.
    setContentsMargins(24, 0, 24 + DarkStyle::kScrollBarExtent, 12);
    hide();
}

void SettingsSaveNotice::setProblem(const QString &filePath, const std::optional<QString> &cause)
{
    setText(cause ? text(filePath, *cause) : QString());
    setVisible(cause.has_value());
}

QString SettingsSaveNotice::text(const QString &filePath, const QString &cause)
{
    // The changes stay in effect; the next change saves them with it, and quitting tries once more.
    return QStringLiteral("Your settings could not be saved in %1 (%2). Lumko tries again with your next change and when it quits.")
        .arg(folderName(filePath), cause);
}

QString SettingsSaveNotice::folderName(const QString &filePath)
{
    return shownPath(QFileInfo(filePath).absolutePath());
}
