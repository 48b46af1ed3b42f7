// Feeds any bytes to CMeshModel::LoadModel as an .EMD image, then places, scales and draws the
// model as the map does.

#include <cstdint>

#include "fuzz_scene.h"
#include "scene/elements/mesh_model.h"
#include "scene/scene_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  FuzzScene& scene = FuzzScene::Get();
  const SceneContext context(scene.Buffers(), scene.Textures());
  {
    CMeshModel model;
    // LoadModel takes the buffer over and frees it.
    if (SUCCEEDED(model.LoadModel(scene.Buffers(), "Models\\fuzz.EMD", FuzzOwnedCopy(data, size),
                                  static_cast<std::uint32_t>(size)))) {
      model.LoadModelTextures(scene.Textures());
      model.ComputeModelBounds();
      model.SetModelPosition(1.0f, 2.0f, 3.0f);
      model.SetModelEulerAngles(0.1f, 0.2f, 0.3f);
      model.ScaleModelToHeight(4.0f);
      model.AnimateModel(scene.Buffers(), 33.0f);
      model.DrawModel(scene.Device(), context, kOpenViewFrustum);
    }
  }
  scene.Recycle();
  return 0;
}
