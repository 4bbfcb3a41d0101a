#pragma once

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// Input on the test display through xdotool (the X test extension): the command runs to its end.
inline void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}
