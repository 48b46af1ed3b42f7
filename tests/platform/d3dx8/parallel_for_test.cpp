// The worker pool behind the texture loader's banded pixel work.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/d3dx8/parallel_for.h"

namespace {

// Checks that ParallelFor runs each index once, including when a task calls it again or two
// threads call it together. Tasks count in atomics, since they may run on several threads.
TEST(ParallelFor, CallsEveryIndexExactlyOnce) {
  for (std::size_t count : {0u, 1u, 2u, 7u, 1000u}) {
    std::vector<std::atomic<int>> calls(count);
    ParallelFor(count, [&](std::size_t i) { calls[i].fetch_add(1); });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << count << " / " << i;
  }
}

TEST(ParallelFor, ACallFromInsideATaskRunsItsTasksToo) {
  std::atomic<int> inner{0};
  ParallelFor(16, [&](std::size_t) { ParallelFor(8, [&](std::size_t) { inner.fetch_add(1); }); });
  EXPECT_EQ(inner.load(), 16 * 8);
}

TEST(ParallelFor, TwoThreadsCallingAtOnceBothFinish) {
  std::atomic<long> sum{0};
  auto work = [&] {
    for (int round = 0; round < 50; ++round)
      ParallelFor(64, [&](std::size_t i) { sum.fetch_add(static_cast<long>(i)); });
  };
  std::thread other(work);
  work();
  other.join();
  // One call adds 0 + 1 + ... + 63 = 2016, so 50 rounds on each of two threads give 201600.
  EXPECT_EQ(sum.load(), 2L * 50 * (63 * 64 / 2));
  EXPECT_GE(ParallelForThreads(), 1u);
}

TEST(ParallelFor, WakesAWorkerForEveryTaskBesideTheCallers) {
  // Tasks that each wait for all of them to have started can only finish if the pool put a
  // thread on every one: a pool that woke too few sleepers would leave them waiting. Round after
  // round, so that workers just back from the last job are counted right too.
  const std::size_t count = std::min<std::size_t>(ParallelForThreads(), 4);
  if (count < 2) GTEST_SKIP() << "one thread: nothing runs side by side";
  for (int round = 0; round < 20; ++round) {
    std::atomic<std::size_t> started{0};
    std::atomic<int> metAll{0};
    ParallelFor(count, [&](std::size_t) {
      started.fetch_add(1);
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (started.load() < count && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
      if (started.load() == count) metAll.fetch_add(1);
    });
    ASSERT_EQ(metAll.load(), static_cast<int>(count)) << "round " << round;
  }
}

}  // namespace
