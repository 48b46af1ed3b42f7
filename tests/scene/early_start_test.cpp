// A piece of loading started ahead of its place: it runs on a thread of its own, the caller
// waits for it where it was due, and what it threw is thrown there.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "scene/early_start.h"

namespace {

TEST(EarlyStart, RunsOnItsOwnThreadAndFinishWaitsForIt) {
  EarlyStart start;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> done{false};
  std::thread::id ranOn;
  ASSERT_TRUE(start.Start([&] {
    ranOn = std::this_thread::get_id();
    released.wait();  // the work cannot end before the caller lets it
    done = true;
  }));
  // Unfinished work holds the place: a second start is refused, its work never run.
  bool secondRan = false;
  EXPECT_FALSE(start.Start([&] { secondRan = true; }));
  release.set_value();
  EXPECT_TRUE(start.Finish());
  EXPECT_TRUE(done.load());
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(secondRan);
  // Finished: nothing more to wait for, and the caller does the work itself again.
  EXPECT_FALSE(start.Finish());
}

TEST(EarlyStart, NothingStartedLeavesTheWorkToTheCaller) {
  EarlyStart start;
  EXPECT_FALSE(start.Finish());
  EXPECT_FALSE(start.Start(nullptr));
  EXPECT_FALSE(start.Finish());
}

TEST(EarlyStart, AFailureOfTheWorkIsThrownWhereItIsFinished) {
  EarlyStart start;
  ASSERT_TRUE(start.Start([] { throw std::runtime_error("no sound"); }));
  try {
    start.Finish();
    ADD_FAILURE() << "the failure was swallowed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no sound");
  }
  EXPECT_FALSE(start.Finish()) << "thrown once";
  // The start can be used again.
  bool ran = false;
  ASSERT_TRUE(start.Start([&] { ran = true; }));
  EXPECT_TRUE(start.Finish());
  EXPECT_TRUE(ran);
}

TEST(EarlyStart, GoingAwayWaitsForWorkStillRunning) {
  std::atomic<bool> done{false};
  {
    EarlyStart start;
    ASSERT_TRUE(start.Start([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      done = true;
    }));
  }
  EXPECT_TRUE(done.load());
}

}  // namespace
