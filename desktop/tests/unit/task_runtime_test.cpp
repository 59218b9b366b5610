// The task runtime: workers off the main thread, waiting on work the main thread does, shutting down.
#include "platform/tasks/task_runtime.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace celdor::platform {
namespace {

using namespace std::chrono_literals;

// Turns the main loop until `done` holds or five seconds pass.
bool turn_main_loop_until(const std::function<bool()>& done) {
  // The steady clock keeps the limit at five seconds even if the system time is changed during the
  // test.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // FALSE makes the turn non-blocking: a blocking one could sleep past the deadline when no
    // event comes. The short sleep keeps an idle loop from spinning a core between looks at
    // `done`.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(TaskRuntime, TasksRunTogetherOffTheMainThread) {
  TaskRuntime runtime(3);
  // Each task waits (for a while) until all three have started: they meet only if they run at once.
  std::atomic<int> started{0};
  std::atomic<int> met{0};
  std::atomic<int> off_main{0};
  std::atomic<int> finished{0};
  const auto main = std::this_thread::get_id();
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(runtime.spawn([&] {
      if (std::this_thread::get_id() != main) ++off_main;
      ++started;
      // The limit makes a runtime with too few workers fail instead of hang. Run one by one, the
      // first two tasks would give up after 2 s each and the third would see all three started, so
      // `met` would end at 1, not 3, after about 4 s, still inside the main loop's five.
      const auto deadline = std::chrono::steady_clock::now() + 2s;
      while (started < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
      if (started == 3) ++met;
      // Counted last, so once the main thread sees 3 here, `met` and `off_main` have their final
      // values.
      ++finished;
    }));
  ASSERT_TRUE(turn_main_loop_until([&] { return finished == 3; }));
  EXPECT_EQ(met, 3);
  EXPECT_EQ(off_main, 3);
}

TEST(TaskRuntime, ATaskWaitsForTheResultTheMainThreadGives) {
  TaskRuntime runtime(2);
  std::promise<std::optional<std::string>> result;
  auto answer = result.get_future();
  std::optional<Reply<std::string>> pending;
  bool started_on_main = false;
  const auto main = std::this_thread::get_id();
  runtime.spawn([&] {
    result.set_value(runtime.wait_on_main<std::string>([&](Reply<std::string> reply) {
      started_on_main = std::this_thread::get_id() == main;
      // Moving the reply out keeps it alive after the callback returns. Left in the parameter it
      // would be destroyed uncalled, and the task would wake with nothing.
      pending.emplace(std::move(reply));
    }));
  });
  ASSERT_TRUE(turn_main_loop_until([&] { return pending.has_value(); }));
  EXPECT_TRUE(started_on_main);
  // The callback has returned but its reply is still uncalled, so the task must still be blocked.
  EXPECT_EQ(answer.wait_for(100ms), std::future_status::timeout);
  (*pending)("chosen");
  // The main loop does not turn any more here, so the reply has to reach the worker directly and
  // not through another main loop event.
  ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(answer.get(), "chosen");
}

TEST(TaskRuntime, AReplyDroppedUncalledWakesTheTaskWithNothing) {
  TaskRuntime runtime(1);
  std::promise<std::optional<int>> result;
  // The callback takes the reply by value and ignores it, so the reply is destroyed without a call
  // as soon as the callback is over.
  runtime.spawn([&] { result.set_value(runtime.wait_on_main<int>([](Reply<int>) {})); });
  auto answer = result.get_future();
  // A wait of 0 s only polls. Blocking on the future here would stop the main loop that has to run
  // the callback.
  ASSERT_TRUE(turn_main_loop_until([&] { return answer.wait_for(0s) == std::future_status::ready; }));
  EXPECT_EQ(answer.get(), std::nullopt);
}

TEST(TaskRuntime, OnTheMainThreadWaitingGivesNothingAtOnce) {
  TaskRuntime runtime(1);
  bool started = false;
  // A real wait would deadlock here, since the blocked thread is the one that has to run the
  // callback. The call returns nothing instead, without running the callback inline.
  EXPECT_EQ(runtime.wait_on_main<int>([&](Reply<int> reply) {
    started = true;
    reply(1);
  }),
            std::nullopt);
  EXPECT_FALSE(started);
}

TEST(TaskRuntime, ShuttingDownWakesWaitingTasksDropsQueuedOnesAndEndsPromptly) {
  // Kept unanswered, as a chooser the user leaves open.
  std::optional<Reply<int>> kept;
  // Declared after `kept`, so the reply outlives the runtime: what wakes the task must be the
  // shutdown, not the reply being dropped.
  TaskRuntime runtime(1);
  std::promise<std::optional<int>> waited;
  std::atomic<bool> queued_ran{false};
  runtime.spawn(
      [&] { waited.set_value(runtime.wait_on_main<int>([&](Reply<int> reply) { kept.emplace(std::move(reply)); })); });
  // The one worker is busy waiting: this one stays queued.
  runtime.spawn([&] { queued_ran = true; });
  // Once the reply is kept, the worker is known to be inside its wait when the shutdown begins.
  ASSERT_TRUE(turn_main_loop_until([&] { return kept.has_value(); }));

  const auto before = std::chrono::steady_clock::now();
  runtime.shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  EXPECT_EQ(waited.get_future().get(), std::nullopt);
  EXPECT_FALSE(queued_ran);
  EXPECT_FALSE(runtime.spawn([] {}));
}

TEST(TaskRuntime, WorkPostedBeforeShutdownDoesNotRunAfterIt) {
  std::atomic<bool> ran{false};
  {
    TaskRuntime runtime(1);
    std::promise<void> posted;
    runtime.spawn([&] {
      posted.set_value();
      runtime.wait_on_main<int>([&](Reply<int>) { ran = true; });
    });
    posted.get_future().wait();
    // Most likely posted by now; the main loop has not turned, so the work is still pending.
    std::this_thread::sleep_for(50ms);
  }
  // Turns without blocking, enough to dispatch a callback the ended runtime had left in the main
  // context.
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(ran);
}

TEST(TaskRuntime, ALaneRunsItsTasksOneAtATimeInOrderAndHoldsUpNothingElse) {
  TaskRuntime runtime(1);
  const auto main = std::this_thread::get_id();
  std::mutex mutex;
  std::vector<int> ran;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::atomic<bool> on_main{false};
  std::promise<void> release;
  auto released = release.get_future().share();
  // The first task of lane "a" waits until everything else has been seen to run or wait.
  ASSERT_TRUE(runtime.run_in_order("a", [&, released] { released.wait(); }));
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(runtime.run_in_order("a", [&, i] {
      // The increment gives the new count, so a second task entering before the first has left
      // sees 2.
      if (++running > 1) overlapped = true;
      if (std::this_thread::get_id() == main) on_main = true;
      // Uneven lengths of 0, 100 and 200 microseconds show up lost order: run side by side, task 3
      // (0) would be recorded before task 2 (200).
      std::this_thread::sleep_for(std::chrono::microseconds(i % 3 * 100));
      {
        std::lock_guard lock(mutex);
        ran.push_back(i);
      }
      --running;
    }));
  std::atomic<bool> other_lane{false};
  std::atomic<bool> pool{false};
  ASSERT_TRUE(runtime.run_in_order("b", [&] { other_lane = true; }));
  ASSERT_TRUE(runtime.spawn([&] { pool = true; }));
  // Both must finish while lane "a" is still blocked. If that lane held the only pool worker, the
  // spawned task would stay queued and this would time out.
  EXPECT_TRUE(turn_main_loop_until([&] { return other_lane && pool; }));
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(ran.empty());  // all behind the first
  }
  release.set_value();
  ASSERT_TRUE(turn_main_loop_until([&] {
    std::lock_guard lock(mutex);
    return ran.size() == 50;
  }));
  std::vector<int> expected(50);
  for (int i = 0; i < 50; ++i) expected[i] = i;
  EXPECT_EQ(ran, expected);
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(on_main);
}

TEST(TaskRuntime, ShuttingDownLetsALaneRunWhatItWasGivenWithoutWaitingOnTheMainThread) {
  TaskRuntime runtime(1);
  std::promise<void> started;
  std::atomic<bool> queued_ran{false};
  std::promise<std::optional<int>> waited;
  runtime.run_in_order("a", [&] {
    started.set_value();
    std::this_thread::sleep_for(100ms);
  });
  // As a save queued behind another, then one that would tell the window, which is going.
  runtime.run_in_order("a", [&] { queued_ran = true; });
  runtime.run_in_order("a", [&] { waited.set_value(runtime.wait_on_main<int>([](Reply<int> reply) { reply(1); })); });
  // The first task is now running and sleeps for 100 ms, so the shutdown normally finds the other
  // two still queued. Unlike spawned tasks, those are still run.
  started.get_future().wait();
  const auto before = std::chrono::steady_clock::now();
  runtime.shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  EXPECT_TRUE(queued_ran);
  // The callback would have answered 1, so getting nothing shows that the wait ended without it.
  EXPECT_EQ(waited.get_future().get(), std::nullopt);
  EXPECT_FALSE(runtime.run_in_order("a", [] {}));
}

TEST(TaskRuntime, ATaskThatThrowsLeavesItsWorkerWorking) {
  TaskRuntime runtime(1);
  std::atomic<bool> second{false};
  // With a single worker, the second task can run only if the exception is caught around the
  // first. An exception leaving a thread's function would end the whole program.
  runtime.spawn([] { throw std::runtime_error("lost"); });
  runtime.spawn([&] { second = true; });
  EXPECT_TRUE(turn_main_loop_until([&] { return second.load(); }));
  std::atomic<bool> in_lane{false};
  // The same check for a lane: the task behind the one that throws still gets its turn.
  runtime.run_in_order("a", [] { throw std::runtime_error("lost"); });
  runtime.run_in_order("a", [&] { in_lane = true; });
  EXPECT_TRUE(turn_main_loop_until([&] { return in_lane.load(); }));
}

}  // namespace
}  // namespace celdor::platform
