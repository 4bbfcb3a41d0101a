#include <QApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

// Every test program runs with a QApplication, so tests can use the event loop, timers and widgets.
// Without a platform chosen by the runner, widgets render offscreen.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Lumko"));
    QApplication::setApplicationName(QStringLiteral("LumkoTests"));
    return RUN_ALL_TESTS();
}
