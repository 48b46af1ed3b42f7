// Feeds any bytes to Terrain::LoadTerrain as "Land.eld", then asks the height at points on,
// between and off the grid, for every grass layer the scene uses.

#include <cstdint>
#include <cstdlib>

#include "fuzz_scene.h"
#include "scene/elements/terrain.h"
#include "scene/scene_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  FuzzScene& scene = FuzzScene::Get();
  const SceneContext context(scene.Buffers(), scene.Textures());
  std::uint8_t* copy = FuzzOwnedCopy(data, size);
  {
    Terrain terrain;
    terrain.LoadTerrain(scene.Device(), "Data/Land.eld", copy, static_cast<std::uint32_t>(size));
    std::free(copy);
    const float halfX = terrain.cells ? terrain.sizeX / 2 : 100.0f;
    const float halfZ = terrain.cells ? terrain.sizeZ / 2 : 100.0f;
    const float xs[] = {-halfX, -halfX * 0.33f, 0.0f,   halfX * 0.5f,
                        halfX,  halfX * 1.5f,   -1e30f, 1e30f};
    const float zs[] = {-halfZ, 0.0f, halfZ * 0.77f, halfZ, -halfZ * 2};
    for (float x : xs)
      for (float z : zs)
        for (int layer = 0; layer < 3; ++layer) {
          float y = 0.0f;
          terrain.TerrainHeightAt(x, &y, z, layer);
        }
    terrain.RenderTerrain(scene.Device(), context);
  }
  scene.Recycle();
  return 0;
}
