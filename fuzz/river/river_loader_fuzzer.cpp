// Feeds any bytes to River::LoadRiver as "Road.erd", then rebuilds and draws its strips as the
// frames after loading do.

#include <cstdint>
#include <cstdlib>

#include "fuzz_scene.h"
#include "scene/elements/river.h"
#include "scene/scene_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  FuzzScene& scene = FuzzScene::Get();
  const SceneContext context(scene.Buffers(), scene.Textures());
  std::uint8_t* copy = FuzzOwnedCopy(data, size);
  {
    static River* river = new River();
    *river = River();
    river->LoadRiver(scene.Device(), scene.Textures(), "Data/Road.erd", copy,
                     static_cast<std::uint32_t>(size));
    std::free(copy);
    if (river->stripCount < 0 || river->stripCount > kMaxRiverStrips) std::abort();
    river->rebuildCountdown = 2;
    for (int i = 0; i < 3; ++i) river->UpdateRiver(scene.Buffers(), 0);
    river->DrawRiver(scene.Device(), context);
  }
  scene.Recycle();
  return 0;
}
