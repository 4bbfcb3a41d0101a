/*
 * Turns an update-check result into dialog wording and shows it. contentFor picks the title, the
 * text and an optional page link for each result kind, and any other kind falls through to the
 * failure wording. show logs failures, builds a message box from that content that is non-modal
 * and deletes itself, then brings it to the front.
 */
#include "status/UpdateCheckDialog.h"

#include "common/Log.h"
#include "common/Text.h"
#include "widgets/LineBalancer.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace UpdateCheckDialog {

Content contentFor(const UpdateCheckResult &result, const QString &currentVersion)
{
    switch (result.kind) {
    case UpdateCheckResult::Kind::upToDate:
        return {QStringLiteral("You’re up to date"), QStringLiteral("Lumko %1 is the newest version.").arg(currentVersion), {}};
    case UpdateCheckResult::Kind::updateAvailable:
        return {QStringLiteral("A new version of Lumko is available"),
                QStringLiteral("Lumko %1 is available — you have %2.").arg(Text::directionIsolated(result.latestVersion), currentVersion), result.pageUrl};
    case UpdateCheckResult::Kind::failed:
        break;
    }
    return {QStringLiteral("Update check failed"), QStringLiteral("Lumko could not check for updates. Try again later."), {}};
}

QMessageBox *show(const UpdateCheckResult &result, const QString &currentVersion)
{
    // Only the log receives the error; the dialog's text stays generic.
    if (result.kind == UpdateCheckResult::Kind::failed)
        Log::ui().error("update check failed: %1", Log::priv(result.error.description()));
    const Content content = contentFor(result, currentVersion);
    auto *box = new QMessageBox(QMessageBox::Information, content.title, content.text, QMessageBox::Close);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A message box blocks the whole application by default: this one is a notice beside the rest.
    box->setWindowModality(Qt::NonModal);
    box->setTextFormat(Qt::PlainText); // the version is the feed's text, never markup
    LineBalancer::balanceLabelsIn(*box);
    if (!content.pageUrl.isEmpty()) {
        QPushButton *open = box->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
        // The lambda holds its own copy of the URL, because content goes out of scope when show
        // returns.
        QObject::connect(open, &QPushButton::clicked, [url = content.pageUrl] { QDesktopServices::openUrl(url); });
        // As the default button, it is the one Enter presses, ahead of Close.
        box->setDefaultButton(open);
    }
    // It is shown, raised and activated so that, although non-modal, it comes forward over other
    // windows.
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

} // namespace UpdateCheckDialog
