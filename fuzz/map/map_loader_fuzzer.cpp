// Feeds any bytes to SceneMap::LoadMap as "Map.emp" with an empty scene pack (so every model it
// names is missing), then moves and draws what it kept as the frames do, creatures on a follower
// that holds no track.

#include <cstdint>
#include <cstdlib>

#include "fuzz_scene.h"
#include "scene/elements/scene_map.h"
#include "scene/scene_context.h"
#include "scene/track_follower.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  FuzzScene& scene = FuzzScene::Get();
  const SceneContext context(scene.Buffers(), scene.Textures());
  static TrackFollower* follower = new TrackFollower();
  static SceneMap* map = new SceneMap();
  *map = SceneMap();
  map->follower = follower;
  std::uint8_t* copy = FuzzOwnedCopy(data, size);
  map->LoadMap(scene.Buffers(), scene.Textures(), "Data/Map.emp", copy,
               static_cast<std::uint32_t>(size));
  std::free(copy);
  if (map->modelCount < 0 || map->modelCount > kMaxMapModels) std::abort();
  if (map->entryCount < 0) std::abort();
  map->creatureMotion = 1;
  for (int i = 0; i < 3; ++i) {
    map->UpdateMap(i == 1 ? 5000.0f : 33.0f);
    map->DrawMap(scene.Device(), context);  // an all-zero frustum culls nothing
  }
  *map = SceneMap();  // drops the models' vectors before the pool is emptied
  scene.Recycle();
  return 0;
}
