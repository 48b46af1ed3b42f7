// The worker pool behind the texture loader's banded pixel work.
#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
