/*
 * Walks the single process-wide MainThreadDispatcher through one life. With no poster, post()
 * queues each non-empty task. A poster set later receives only tasks posted after it, in order,
 * while the earlier ones stay queued. Clearing the poster makes tasks queue again.
 */
#include "MainThreadDispatcher.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orbivoice;

// The dispatcher is process-wide, so the whole life of one instance is walked
// through in a single test: queue without poster, then a poster installed.
TEST(MainThreadDispatcher, QueuesUntilPosterThenHandsTasksOverInOrder)
{
    MainThreadDispatcher& dispatcher = MainThreadDispatcher::instance();
    std::vector<int> ran;

    // A null task is dropped, both before and after a poster is set.
    dispatcher.post(nullptr);
    EXPECT_EQ(dispatcher.queuedTaskCount(), 0u) << "an empty task is ignored";

    dispatcher.post([&] { ran.push_back(-1); });
    dispatcher.post([&] { ran.push_back(-2); });
    EXPECT_EQ(dispatcher.queuedTaskCount(), 2u);

    std::vector<MainThreadDispatcher::Task> handed;
    // The poster only stores what it is handed; running the stored tasks afterwards shows they
    // arrived in posting order.
    dispatcher.setPoster([&](MainThreadDispatcher::Task task) { handed.push_back(std::move(task)); });
    EXPECT_TRUE(handed.empty()) << "queued tasks are not handed to a new poster";

    dispatcher.post(nullptr);
    for (int i = 1; i <= 3; ++i)
        dispatcher.post([&ran, i] { ran.push_back(i); });
    EXPECT_TRUE(ran.empty()) << "the poster runs nothing itself";
    ASSERT_EQ(handed.size(), 3u);
    for (auto& task : handed)
        task();
    EXPECT_EQ(ran, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(dispatcher.queuedTaskCount(), 2u) << "early tasks stay queued and never run";

    // With a null poster, post() queues again; the count grows from 2 to 3 and nothing more
    // reaches handed.
    dispatcher.setPoster(nullptr);
    dispatcher.post([&] { ran.push_back(99); });
    EXPECT_EQ(dispatcher.queuedTaskCount(), 3u) << "without a poster tasks queue again";
    EXPECT_EQ(handed.size(), 3u);
}
