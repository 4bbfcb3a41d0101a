/*
 * Tests OnboardingState over UserDefaults kept in a temporary settings file. relaunch() syncs the
 * current defaults and replaces them with a fresh instance reading the same file, so assertions
 * see what a later launch would load. The tests cover the stored step and completion flag, and the
 * mapping between steps and raw values 0 through 5. They also check that change signals fire only
 * when a value really changes, while writes happen on every assignment, and that pinned sub-states
 * stay in memory and never reach the file.
 */
#include "app/OnboardingState.h"
#include "common/UserDefaults.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {
struct OnboardingStateTest : ::testing::Test
{
    QTemporaryDir dir;
    // The path depends on dir, which is declared first so it exists when this initialiser runs.
    QString path = dir.filePath(QStringLiteral("settings.json"));
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(path);

    // The defaults as the next launch reads them from disk.
    UserDefaults &relaunch()
    {
        // Sync first so anything still pending reaches the file that the new instance is about to
        // read.
        defaults->sync();
        defaults = std::make_unique<UserDefaults>(path);
        return *defaults;
    }
};
} // namespace

// Only reading the state must not create either key, so a first launch leaves the settings
// untouched.
TEST_F(OnboardingStateTest, FirstLaunchStartsAtWelcomeAndWritesNothing)
{
    OnboardingState state(*defaults);
    EXPECT_FALSE(state.hasCompletedOnboarding());
    EXPECT_EQ(state.currentStep(), OnboardingStep::welcome);
    EXPECT_FALSE(defaults->contains(OnboardingState::hasCompletedOnboardingKey));
    EXPECT_FALSE(defaults->contains(OnboardingState::currentStepKey));
    EXPECT_EQ(state.pinnedScreenSubState(), std::nullopt);
    EXPECT_EQ(state.pinnedMicSubState(), std::nullopt);
    EXPECT_EQ(state.pinnedAccessSubState(), std::nullopt);
    EXPECT_EQ(state.pinnedAPIKeySubState(), std::nullopt);
}

TEST_F(OnboardingStateTest, StoredStepsOutsideTheSixLoadAsWelcome)
{
    // Raw 3 maps to accessibility and raw 5 to allSet. Raw 6, 99 and -1 fall outside the six steps
    // and load as welcome. The string "3" also loads as welcome, so only an integer value is
    // accepted.
    const QList<std::pair<QVariant, OnboardingStep>> cases = {
        {3, OnboardingStep::accessibility}, {5, OnboardingStep::allSet}, {6, OnboardingStep::welcome},
        {99, OnboardingStep::welcome},      {-1, OnboardingStep::welcome}, {QStringLiteral("3"), OnboardingStep::welcome},
    };
    for (const auto &[stored, expected] : cases) {
        defaults->setValue(OnboardingState::currentStepKey, stored);
        // Relaunching for each case makes the constructor read the value from disk rather than
        // from memory.
        OnboardingState state(relaunch());
        EXPECT_EQ(state.currentStep(), expected) << stored.toString().toStdString();
    }
}

TEST_F(OnboardingStateTest, AssignmentsWriteEveryTimeAndNotifyOnlyOnChange)
{
    OnboardingState state(*defaults);
    QSignalSpy stepSpy(&state, &OnboardingState::currentStepChanged);
    QSignalSpy doneSpy(&state, &OnboardingState::hasCompletedOnboardingChanged);

    // Both assignments repeat the current values. No signal fires, yet both keys are now written,
    // with raw 0 and false.
    state.setCurrentStep(OnboardingStep::welcome);
    state.setHasCompletedOnboarding(false);
    EXPECT_EQ(stepSpy.count(), 0);
    EXPECT_EQ(doneSpy.count(), 0);
    EXPECT_EQ(defaults->integerValue(OnboardingState::currentStepKey), 0);
    EXPECT_EQ(defaults->boolValue(OnboardingState::hasCompletedOnboardingKey), false);

    state.setCurrentStep(OnboardingStep::microphone);
    EXPECT_EQ(stepSpy.count(), 1);
    // microphone is stored as raw 2 and reads back the same after a relaunch.
    EXPECT_EQ(relaunch().integerValue(OnboardingState::currentStepKey), 2);
}

TEST_F(OnboardingStateTest, AdvanceWalksForwardAndStopsAtAllSet)
{
    // Raw 4 is the step just before allSet, so one advance reaches the end.
    defaults->setValue(OnboardingState::currentStepKey, 4);
    OnboardingState state(relaunch());
    QSignalSpy spy(&state, &OnboardingState::currentStepChanged);
    state.advance();
    EXPECT_EQ(state.currentStep(), OnboardingStep::allSet);
    EXPECT_EQ(defaults->integerValue(OnboardingState::currentStepKey), 5);

    // With the key removed, advancing from allSet writes nothing and emits nothing. That is why
    // the spy's total stays at the single change from the first advance.
    defaults->remove(OnboardingState::currentStepKey);
    state.advance();
    EXPECT_EQ(state.currentStep(), OnboardingStep::allSet);
    EXPECT_FALSE(defaults->contains(OnboardingState::currentStepKey)); // nothing written at the end
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(OnboardingStateTest, DoneAndRerunSurviveARelaunch)
{
    {
        OnboardingState state(*defaults);
        state.setCurrentStep(OnboardingStep::allSet);
        state.setHasCompletedOnboarding(true); // "Done"
        // Going back to welcome after completion leaves the flag set: the step and the completion
        // flag are stored independently.
        state.setCurrentStep(OnboardingStep::welcome);
        state.setPinnedMicSubState(PermissionStatus::denied);
    }
    {
        OnboardingState state(relaunch());
        EXPECT_TRUE(state.hasCompletedOnboarding());
        EXPECT_EQ(state.currentStep(), OnboardingStep::welcome);
        // The microphone pin set before the relaunch is gone, since pins live only in the object.
        EXPECT_EQ(state.pinnedMicSubState(), std::nullopt);

        state.setHasCompletedOnboarding(false); // "Re-run Setup"
        state.setCurrentStep(OnboardingStep::welcome);
    }
    auto &disk = relaunch();
    EXPECT_EQ(disk.boolValue(OnboardingState::hasCompletedOnboardingKey), false);
    EXPECT_EQ(disk.integerValue(OnboardingState::currentStepKey), 0);
}

// Of the four assignments, only nullopt to valid and valid back to nullopt are changes, giving two
// signals. The sync afterwards shows that none of them wrote to the file.
TEST_F(OnboardingStateTest, PinsNotifyOnChangeAndAreNeverStored)
{
    OnboardingState state(*defaults);
    QSignalSpy spy(&state, &OnboardingState::pinnedAPIKeySubStateChanged);
    state.setPinnedAPIKeySubState(std::nullopt);
    state.setPinnedAPIKeySubState(APIKeyValidationState::valid);
    state.setPinnedAPIKeySubState(APIKeyValidationState::valid);
    state.setPinnedAPIKeySubState(std::nullopt);
    EXPECT_EQ(spy.count(), 2);
    defaults->sync();
    EXPECT_EQ(QFileInfo(path).size(), 0) << "the settings file (made empty and private at start) stays empty";
}

// rawValue and fromRawValue invert each other over the six steps in list order. Values just
// outside, -1 and 6, yield nullopt.
TEST(OnboardingStepTest, OnlyZeroToFiveMakeSteps)
{
    ASSERT_EQ(OnboardingSteps::all().size(), 6);
    for (int i = 0; i < OnboardingSteps::all().size(); ++i) {
        EXPECT_EQ(OnboardingSteps::rawValue(OnboardingSteps::all().at(i)), i);
        EXPECT_EQ(OnboardingSteps::fromRawValue(i), OnboardingSteps::all().at(i));
    }
    EXPECT_EQ(OnboardingSteps::fromRawValue(-1), std::nullopt);
    EXPECT_EQ(OnboardingSteps::fromRawValue(6), std::nullopt);
}
