// Loads one fixed two-bone model whose box is skinned to both bones, then feeds any bytes to
// CMeshModel::LoadAnimation as its .ESA image and poses it over several steps, the last past the
// animation's end.

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_scene.h"
#include "scene/elements/mesh_model.h"
#include "scene/scene_context.h"

namespace {

class Image {
 public:
  Image& I32(std::int32_t v) { return Raw(&v, 4); }
  Image& U32(std::uint32_t v) { return Raw(&v, 4); }
  Image& U16(std::uint16_t v) { return Raw(&v, 2); }
  Image& F32(float v) { return Raw(&v, 4); }
  Image& Str(const char* s) { return Raw(s, std::strlen(s) + 1); }
  Image& Raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
    return *this;
  }
  std::vector<std::uint8_t> bytes;
};

// Two bones ("root" and its child "tip"), one material, one box of 8 corners, 6 normals and 12
// faces; every corner and normal is linked to both bones.
std::vector<std::uint8_t> SkinnedBoxModel() {
  Image f;
  f.Raw("emd", 4).U16(0x0200).U32(1);
  for (int i = 0; i < 9; ++i) f.F32(0.5f);
  f.F32(10.0f).I32(1).I32(1).Str("").Str("");
  f.I32(2).Str("root").I32(-1).Str("tip").I32(0);
  f.U32(1).Str("box").I32(0);
  f.U32(8);
  for (int i = 0; i < 8; ++i)
    f.F32(i & 1 ? 1.0f : 0.0f).F32(i & 2 ? 1.0f : 0.0f).F32(i & 4 ? 1.0f : 0.0f);
  const float normals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  f.U32(6);
  for (const auto& n : normals) f.F32(n[0]).F32(n[1]).F32(n[2]);
  const int quads[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                           {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  std::vector<int> positions, faceNormals;
  for (int q = 0; q < 6; ++q)
    for (int tri = 0; tri < 2; ++tri)
      for (int c : {quads[q][0], quads[q][1 + tri], quads[q][2 + tri]}) {
        positions.push_back(c);
        faceNormals.push_back(q);
      }
  f.U32(12);
  for (int i : positions) f.I32(i);
  for (int i : faceNormals) f.I32(i);
  f.I32(1).I32(8);
  for (int i = 0; i < 8; ++i) f.F32(i & 1 ? 1.0f : 0.0f).F32(i & 2 ? 1.0f : 0.0f);
  for (int i : positions) f.I32(i);
  for (int lists : {8, 6}) {
    f.U32(static_cast<std::uint32_t>(lists));
    for (int l = 0; l < lists; ++l) {
      f.I32(2);
      f.I32(0).F32(0.5f).F32(0.1f * l).F32(0.0f).F32(1.0f);
      f.I32(1).F32(0.5f).F32(0.0f).F32(0.2f * l).F32(-1.0f);
    }
  }
  return f.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  FuzzScene& scene = FuzzScene::Get();
  const SceneContext context(scene.Buffers(), scene.Textures());
  static const std::vector<std::uint8_t> modelImage = SkinnedBoxModel();
  {
    CMeshModel model;
    if (FAILED(model.LoadModel(scene.Buffers(), "Models\\box.EMD",
                               FuzzOwnedCopy(modelImage.data(), modelImage.size()),
                               static_cast<std::uint32_t>(modelImage.size()))) ||
        model.boneCount != 2 || model.meshCount != 1)
      std::abort();  // the fixed model itself must load, or the target fuzzes nothing
    if (SUCCEEDED(model.LoadAnimation("Models\\box.ESA", FuzzOwnedCopy(data, size),
                                      static_cast<std::uint32_t>(size)))) {
      for (float dt : {0.0f, 1.0f, 33.0f, 5000.0f, 1e9f}) {
        model.AnimateModel(scene.Buffers(), dt);
        model.DrawModel(scene.Device(), context, kOpenViewFrustum);
      }
    }
  }
  scene.Recycle();
  return 0;
}
