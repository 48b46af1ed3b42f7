#include "scene/scene_random.h"

#include <stdlib.h>

#include <cstdint>

namespace {

// The C library's own generator (random_r on the same 128-byte state rand() keeps), held here.
struct SceneGenerator {
  alignas(std::int32_t) char state[128] = {};
  random_data data = {};
  bool seeded = false;
};

SceneGenerator& Generator() {
  static SceneGenerator generator;
  return generator;
}

}  // namespace

void SeedSceneRandom(unsigned seed) {
  SceneGenerator& g = Generator();
  g.data = random_data{};
  initstate_r(seed, g.state, sizeof g.state, &g.data);
  g.seeded = true;
}

int SceneRandom() {
  SceneGenerator& g = Generator();
  if (!g.seeded) SeedSceneRandom(1);
  std::int32_t value = 0;
  random_r(&g.data, &value);
  return value & 0x7FFF;
}
