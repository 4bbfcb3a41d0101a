/*
 * Checks that pill states compare equal only when both kind and payload match: elapsed and total
 * times, the retry flag, the two result kinds and the processing step text.
 */
#include "app/PillState.h"

#include <gtest/gtest.h>

TEST(PillStateTest, EqualityIsCaseAndPayload)
{
    const QString e = QStringLiteral("0:14"), t = QStringLiteral("3:00");
    EXPECT_NE(PillState::recording(e, t), PillState::wrappingUp(e, t));
    EXPECT_EQ(PillState::recording(e, t), PillState::recording(QStringLiteral("0:14"), QStringLiteral("3:00")));
    EXPECT_NE(PillState::recording(e, t), PillState::recording(QStringLiteral("0:15"), t));
    EXPECT_NE(PillState::error(QStringLiteral("x"), true), PillState::error(QStringLiteral("x"), false));
    EXPECT_NE(PillState::resultCompact(), PillState::resultExpanded());
    EXPECT_EQ(PillState::processing(QStringLiteral("Transcribing…")), PillState::processing(QStringLiteral("Transcribing…")));
}
