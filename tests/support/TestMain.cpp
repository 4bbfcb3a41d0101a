#include "support/PendingAnswers.h"

#include <QApplication>
#include <QEvent>
#include <QNetworkAccessManager>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace {
// Once a test and its fixture are gone, answers what its fakes left pending, so the coroutines
// waiting for them end and free their frames, and deletes what was left to a later turn of the
// event loop: a leak check then sees only real leaks.
class FinishWhatIsLeft : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        PendingAnswers::answerAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QNetworkAccessManager *manager : qApp->findChildren<QNetworkAccessManager *>())
            manager->clearConnectionCache();
    }
};
} // namespace

// Every test program runs with a QApplication, so tests can use the event loop, timers and widgets.
// Without a platform chosen by the runner, widgets render offscreen.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FinishWhatIsLeft);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Lumko"));
    QApplication::setApplicationName(QStringLiteral("LumkoTests"));
    return RUN_ALL_TESTS();
}
