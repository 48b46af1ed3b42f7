// Feeds any bytes to LoadGrassPatches as "grass.egr", then builds the blades over a small fixed
// terrain and draws them; odd-sized inputs take the denser setting. Tables that ask for more than
// 200000 blades in all are parsed but not built: every patch asking for the most blades takes
// seconds a build under the sanitizers, and more blades only repeat the same loop.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "flat_terrain.h"
#include "fuzz_scene.h"
#include "scene/elements/terrain.h"
#include "scene/grass.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  FuzzScene& scene = FuzzScene::Get();
  static Terrain* terrain = [] {
    auto* t = new Terrain();
    std::vector<std::uint8_t> land = FlatTerrainImage();
    t->LoadTerrain(FuzzScene::Get().Device(), "Data/Land.eld", land.data(), static_cast<std::uint32_t>(land.size()));
    if (!t->cells) std::abort();
    return t;
  }();
  std::uint8_t* copy = FuzzOwnedCopy(data, size);
  LoadGrassPatches(scene.Device(), "Data/grass.egr", copy, static_cast<std::uint32_t>(size));
  std::free(copy);
  if (g_grassPatches.count < 0 || g_grassPatches.count > kMaxGrassPatches) std::abort();
  long long blades = 0;
  for (int p = 0; p < g_grassPatches.count; ++p)
    if (g_grassPatches.patches[p].count > 0) blades += g_grassPatches.patches[p].count;
  if (blades > 200000) return 0;
  BuildGrass(scene.Device(), *terrain, size % 2 == 1);
  DrawGrass(scene.Device());
  g_grassCells.clear();  // each cell releases its own buffer
  scene.Recycle();
  return 0;
}
