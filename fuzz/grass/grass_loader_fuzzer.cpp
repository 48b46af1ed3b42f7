// Feeds any bytes to Grass::LoadGrassPatches as "grass.egr", then builds the blades over a small
// fixed terrain and draws them; odd-sized inputs take the denser setting. Tables that ask for more
// than 200000 blades in all are parsed but not built: every patch asking for the most blades takes
// seconds a build under the sanitizers, and more blades only repeat the same loop.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "flat_terrain.h"
#include "fuzz_scene.h"
#include "scene/elements/terrain.h"
#include "scene/grass.h"
#include "scene/scene_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  FuzzScene& scene = FuzzScene::Get();
  const SceneContext context(scene.Buffers(), scene.Textures());
  static Terrain* terrain = [] {
    auto* t = new Terrain();
    std::vector<std::uint8_t> land = FlatTerrainImage();
    t->LoadTerrain(FuzzScene::Get().Device(), "Data/Land.eld", land.data(),
                   static_cast<std::uint32_t>(land.size()));
    if (!t->cells) std::abort();
    return t;
  }();
  {
    auto grass = std::make_unique<Grass>();  // its cells release their buffers when it goes
    std::uint8_t* copy = FuzzOwnedCopy(data, size);
    grass->LoadGrassPatches(scene.Device(), "Data/grass.egr", copy,
                            static_cast<std::uint32_t>(size));
    std::free(copy);
    const GrassPatchTable& table = grass->patchTable;
    if (table.count < 0 || table.count > kMaxGrassPatches) std::abort();
    long long blades = 0;
    for (int p = 0; p < table.count; ++p)
      if (table.patches[p].count > 0) blades += table.patches[p].count;
    if (blades <= 200000) {
      grass->BuildGrass(scene.Device(), *terrain, size % 2 == 1);
      grass->DrawGrass(scene.Device(), context);  // an all-zero frustum culls nothing
    }
  }
  scene.Recycle();
  return 0;
}
