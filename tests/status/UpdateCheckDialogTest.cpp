/*
 * Checks the text and buttons that the update-check dialog gives for each kind of result. The
 * contentFor() function maps a result and the running version to a title, a text and an optional
 * page link. The show() function builds a message box from that content and returns a guarded
 * pointer to it. The tests check that a version from the feed is wrapped in directional isolates,
 * with any override stripped. They check that error details do not reach the dialog, and that the
 * boxes are deleted once closed.
 */
#include "status/UpdateCheckDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {
using Content = UpdateCheckDialog::Content;

// Builds a result of the given kind. Only a failed result also carries an error, and its detail
// text is what the failure test expects to stay out of the dialog.
UpdateCheckResult result(UpdateCheckResult::Kind kind, QString version = {}, QUrl page = {})
{
    UpdateCheckResult r;
    r.kind = kind;
    r.latestVersion = std::move(version);
    r.pageUrl = std::move(page);
    if (kind == UpdateCheckResult::Kind::failed)
        r.error = Error(QStringLiteral("url"), -1001, QStringLiteral("timed out for https://secret.example/feed"));
    return r;
}

TEST(UpdateCheckDialog, SaysWhatTheCheckFound)
{
    const QUrl page(QStringLiteral("https://example.org/lumko/0.2.0"));
    EXPECT_EQ(UpdateCheckDialog::contentFor(result(UpdateCheckResult::Kind::upToDate, QStringLiteral("0.1.0")), QStringLiteral("0.1.0")),
              (Content{QStringLiteral("You’re up to date"), QStringLiteral("Lumko 0.1.0 is the newest version."), {}}));
    // U+2068 and U+2069 isolate the feed's version, so its characters cannot reorder the rest of
    // the sentence.
    EXPECT_EQ(UpdateCheckDialog::contentFor(result(UpdateCheckResult::Kind::updateAvailable, QStringLiteral("0.2.0"), page),
                                            QStringLiteral("0.1.0")),
              (Content{QStringLiteral("A new version of Lumko is available"),
                       QStringLiteral("Lumko \u20680.2.0\u2069 is available — you have 0.1.0."), page}))
        << "the feed's version in its own direction";
    // The U+202E in the version is removed, and what remains is still isolated.
    EXPECT_EQ(UpdateCheckDialog::contentFor(result(UpdateCheckResult::Kind::updateAvailable, QStringLiteral("0.3\u202E-beta")), QStringLiteral("0.1.0"))
                  .text,
              QStringLiteral("Lumko \u20680.3-beta\u2069 is available — you have 0.1.0.")) << "an override in the feed turns nothing around";
    const Content failed = UpdateCheckDialog::contentFor(result(UpdateCheckResult::Kind::failed), QStringLiteral("0.1.0"));
    EXPECT_EQ(failed.title, QStringLiteral("Update check failed"));
    // Only the title is checked exactly. The text is checked just for leaving out the error's
    // detail.
    EXPECT_FALSE(failed.text.contains(QStringLiteral("secret"))) << "error details stay in the log";
    EXPECT_TRUE(failed.pageUrl.isEmpty());
}

TEST(UpdateCheckDialog, OffersTheReleasePageOnlyForANewVersion)
{
    const QUrl page(QStringLiteral("https://example.org/lumko/0.2.0"));
    // An update-available result with a page gets two buttons, and the one that opens the page is
    // the default.
    QPointer<QMessageBox> available = UpdateCheckDialog::show(result(UpdateCheckResult::Kind::updateAvailable, QStringLiteral("0.2.0"), page),
                                                              QStringLiteral("0.1.0"));
    ASSERT_TRUE(available);
    EXPECT_EQ(available->buttons().size(), 2);
    EXPECT_EQ(available->defaultButton()->text(), QStringLiteral("Open Download Page"));
    EXPECT_EQ(available->textFormat(), Qt::PlainText) << "the feed's version is never read as markup";
    QPointer<QMessageBox> upToDate = UpdateCheckDialog::show(result(UpdateCheckResult::Kind::upToDate, QStringLiteral("0.1.0")),
                                                             QStringLiteral("0.1.0"));
    EXPECT_EQ(upToDate->buttons().size(), 1);
    available->close();
    upToDate->close();
    // Closing the boxes schedules their deletion. Running the deferred deletes must then null both
    // guarded pointers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(available.isNull());
    EXPECT_TRUE(upToDate.isNull());
}

} // namespace
