/*
 * Checks on which thread an object handed to ReleaseInBackground is destroyed, depending on the
 * byte count given with it, and that FinishBackgroundReleases waits for the queued ones. The
 * objects report their own end through memory the test keeps, so the result can be read once they
 * are gone.
 */
#include "platform/os/background_release.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Records where and whether it was destroyed; moved-from copies record nothing.
struct Probe {
  // Shared with the test, so the recorded id outlives the probe.
  std::shared_ptr<std::thread::id> destroyedOn;
  explicit Probe(std::shared_ptr<std::thread::id> where) : destroyedOn(std::move(where)) {}
  Probe(Probe&& other) noexcept = default;
  ~Probe() {
    if (destroyedOn) *destroyedOn = std::this_thread::get_id();
  }
};

TEST(BackgroundRelease, SmallBlocksGoAtOnceLargeOnesOnTheReleaseThread) {
  // The threshold itself already counts as large. The sizes are only stated: the probe owns no
  // such block.
  const struct {
    std::size_t bytes;
    bool offThread;
  } cases[] = {{0, false},
               {kBackgroundReleaseBytes - 1, false},
               {kBackgroundReleaseBytes, true},
               {64u << 20, true}};
  for (const auto& c : cases) {
    auto where = std::make_shared<std::thread::id>();
    Probe probe(where);
    ReleaseInBackground(std::move(probe), c.bytes);
    if (!c.offThread) {
      EXPECT_EQ(*where, std::this_thread::get_id())
          << c.bytes << " bytes: dropped before the call returned";
      continue;
    }
    // Must come before where is read, since another thread writes it. A default id there would
    // mean the probe was never destroyed.
    FinishBackgroundReleases();
    EXPECT_NE(*where, std::thread::id()) << c.bytes << " bytes: dropped once the releases finished";
    EXPECT_NE(*where, std::this_thread::get_id()) << c.bytes << " bytes";
  }
}

TEST(BackgroundRelease, EveryHolderQueuedFromManyThreadsIsDropped) {
  std::atomic<int> dropped{0};
  struct Counter {
    std::atomic<int>* count = nullptr;
    ~Counter() {
      if (count) count->fetch_add(1);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i) {
        auto counter = std::make_shared<Counter>();
        counter->count = &dropped;
        ReleaseInBackground(std::shared_ptr<void>(std::move(counter)));
      }
    });
  // Joining first makes sure all 4 * 250 = 1000 holders are queued before the wait for them
  // begins.
  for (std::thread& t : threads) t.join();
  FinishBackgroundReleases();
  EXPECT_EQ(dropped.load(), 1000);
}

}  // namespace
