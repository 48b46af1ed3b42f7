// Feeds any bytes to SkyBox::LoadSkyBox as "SkyBox.esb", then loads its textures (none are in
// the empty pack) and draws every set the file may have named.

#include <cstdint>
#include <cstdlib>

#include "fuzz_scene.h"
#include "scene/elements/sky_box.h"
#include "scene/scene_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  FuzzScene& scene = FuzzScene::Get();
  const SceneContext context(scene.Buffers(), scene.Textures());
  std::uint8_t* copy = FuzzOwnedCopy(data, size);
  {
    static SkyBox* sky = new SkyBox();
    *sky = SkyBox();
    sky->BuildSkyBox(scene.Device(), scene.Buffers());
    sky->LoadSkyBox("Data/SkyBox.esb", copy, static_cast<std::uint32_t>(size));
    std::free(copy);
    if (sky->setCount < 0 || sky->setCount > kMaxSkyBoxSets) std::abort();
    sky->LoadSkyBoxTextures(scene.Device(), scene.Textures());
    for (int set = 0; set < sky->setCount; ++set) sky->DrawSkyBox(scene.Device(), context, set);
  }
  scene.Recycle();
  return 0;
}
