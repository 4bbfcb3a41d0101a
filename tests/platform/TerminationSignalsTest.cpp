#include "platform/linux/TerminationSignals.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

TEST(TerminationSignalsTest, EachSignalArrivesOnTheEventLoopAndTheOldHandlersComeBack)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        {
            int heard = 0;
            TerminationSignals relay([&](int s) { heard = s; });
            ASSERT_TRUE(relay.isInstalled());
            ASSERT_EQ(::raise(signal), 0); // the process survives: the handler only writes a byte
            EXPECT_EQ(heard, 0) << "nothing runs inside the handler";
            EXPECT_TRUE(QTest::qWaitFor([&] { return heard == signal; }, 5000));
        }
        struct sigaction after {};
        sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}
