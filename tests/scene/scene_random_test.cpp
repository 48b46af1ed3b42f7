#include "scene/scene_random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

std::vector<int> Draws(unsigned seed, int count) {
  SeedSceneRandom(seed);
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(SceneRandom());
  return values;
}

// The scene keeps the C library's sequence: a seeded run draws what it drew with srand/rand.
TEST(SceneRandom, FollowsTheLibrarySequenceForTheSameSeed) {
  for (unsigned seed : {0u, 1u, 7u, 12345u, 4294967295u}) {
    std::srand(seed);
    std::vector<int> library;
    for (int i = 0; i < 500; ++i) library.push_back(std::rand() & 0x7FFF);
    EXPECT_EQ(Draws(seed, 500), library) << "seed " << seed;
  }
}

// Another library's rand() and srand(), even on another thread, leave the scene's sequence alone.
TEST(SceneRandom, OtherUsersOfTheLibraryGeneratorDoNotMoveIt) {
  const std::vector<int> undisturbed = Draws(42, 200);
  SeedSceneRandom(42);
  std::vector<int> disturbed;
  for (int i = 0; i < 200; ++i) {
    if (i % 10 == 0) {
      std::thread other([] {
        std::srand(99);
        for (int k = 0; k < 7; ++k) (void)std::rand();
      });
      other.join();
    }
    disturbed.push_back(SceneRandom());
  }
  EXPECT_EQ(disturbed, undisturbed);
}

}  // namespace
