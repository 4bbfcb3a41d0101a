#include "AppStateFixture.h"

#include "app/AppStateLinks.h"
#include "app/RecentPromptStore.h"

namespace {
class AppStateLinksTest : public AppStateFixture
{
};
} // namespace

// The history is linked weakly: a prompt made after the store is gone is simply not kept.
TEST_F(AppStateLinksTest, HistoryTakesPromptsWhileItExists)
{
    auto store = std::make_unique<RecentPromptStore>(QDir(dir.path()).filePath(QStringLiteral("recent_prompts.json")));
    AppStateLinks::linkHistory(*app, store.get());

    reachDone();
    ASSERT_EQ(store->prompts().size(), 1);
    EXPECT_EQ(store->prompts().first().prompt, prompt().prompt);

    app->dismiss();
    store.reset();
    reachDone();
    EXPECT_EQ(app->state(), S::done());
    EXPECT_EQ(app->generatedPrompt(), prompt().prompt);
}
