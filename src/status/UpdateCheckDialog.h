#pragma once

#include "app/UpdateCheckResult.h"

#include <QString>
#include <QUrl>

class QMessageBox;

// What a user-initiated update check found, told in a small dialog: up to date, a newer version
// with a button that opens its release page in the browser (nothing is downloaded or run), or
// that the check failed (the reason goes to the log, not to the dialog).
namespace UpdateCheckDialog {

struct Content
{
    QString title;
    QString text;
    QUrl pageUrl; // empty: no "Open Download Page" button

    bool operator==(const Content &) const = default;
};

Content contentFor(const UpdateCheckResult &result, const QString &currentVersion);

// A non-modal dialog for the result; it deletes itself when closed.
QMessageBox *show(const UpdateCheckResult &result, const QString &currentVersion);

} // namespace UpdateCheckDialog
