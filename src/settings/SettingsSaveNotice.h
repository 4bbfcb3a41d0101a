#pragma once

#include "widgets/WarningNotice.h"

#include <optional>

// The notice under the settings window's title that the settings could not be saved: where, the
// system's reason, and when the save is tried again. It stands outside the scrolling page, so it
// is seen however far the page is scrolled. Hidden while saving works.
class SettingsSaveNotice : public WarningNotice
{
    Q_OBJECT
public:
    explicit SettingsSaveNotice(QWidget *parent = nullptr);

    // Shown for a save into `filePath` that failed for `cause`, hidden for none.
    void setProblem(const QString &filePath, const std::optional<QString> &cause);
    using WarningNotice::text;

    // "Your settings could not be saved in ~/.config/Lumko (Read-only file system). Lumko tries
    // again with your next change and when it quits."
    static QString text(const QString &filePath, const QString &cause);
    // The folder of `filePath` as the user knows it: below the home folder, from "~".
    static QString folderName(const QString &filePath);
};
