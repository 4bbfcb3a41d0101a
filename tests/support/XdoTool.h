#pragma once

#include "support/DesktopApplication.h"

#include <QStringList>

#include <gtest/gtest.h>

// Input on the test display through xdotool (the X test extension): the command runs to its end.
inline void xdotool(const QStringList &arguments)
{
    ASSERT_TRUE(DesktopApplication::run(QStringLiteral("xdotool"), arguments).has_value()) << arguments.join(u' ').toStdString();
}
