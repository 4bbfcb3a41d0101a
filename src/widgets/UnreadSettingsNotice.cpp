/*
 * Puts the reason the saved settings could not be read into the warning notice, adding the kept
 * file's home-shortened path when there is one.
 */
#include "widgets/UnreadSettingsNotice.h"

UnreadSettingsNotice::UnreadSettingsNotice(const UserDefaults *defaults, QWidget *parent)
    : WarningNotice(QStringLiteral("unreadSettingsReason"), parent)
{
    setObjectName(QStringLiteral("unreadSettingsNotice"));
    // A null defaults pointer is treated like settings that were read, so the notice hides.
    const auto problem = defaults ? defaults->readProblem() : std::nullopt;
    if (problem)
        setText(text(*problem));
    else
        hide();
}

QString UnreadSettingsNotice::text(const UserDefaults::ReadProblem &problem)
{
    const QString said = QStringLiteral("Your saved settings could not be read (%1). Lumko started from its defaults").arg(problem.reason);
    if (!problem.keptAs)
        return said + QLatin1Char('.');
    return said + QStringLiteral("; the old file was kept as %1.").arg(shownPath(*problem.keptAs));
}
