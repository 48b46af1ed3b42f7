// The scene's warm start: the loaders must find what it prepared (none of its work thrown
// away), and the textures must be the ones they make without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3dx8/texture_prefetch.h"
#include "scene/scene_texture_prefetch.h"
#include "scene_rig.h"

namespace {

// Snapshot of one store slot, copied out so that it outlives the rig. The defaulted equality
// compares name, format and the bytes of the levels, so one changed pixel in a mip level is a
// mismatch.
struct LoadedTexture {
  std::string name;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  std::vector<std::vector<std::uint8_t>> levels;
  bool operator==(const LoadedTexture&) const = default;
};

// Keeps slot order and records a slot without a texture too, with an unknown format and no levels.
// A texture missing from one run then shows up as a mismatch at its own index instead of shifting
// the ones after it.
std::vector<LoadedTexture> StoredTextures(const TextureStore& store) {
  std::vector<LoadedTexture> stored;
  for (int i = 0; i < store.count; ++i) {
    const TextureSlot& slot = store.slots[i];
    LoadedTexture t;
    t.name = std::string(slot.directory) + slot.name;
    if (slot.texture != nullptr) {
      auto* traced = static_cast<TraceTexture*>(slot.texture);
      t.format = traced->Format();
      for (DWORD level = 0; level < slot.texture->GetLevelCount(); ++level)
        t.levels.push_back(traced->LevelAt(level).bytes);
    }
    stored.push_back(std::move(t));
  }
  return stored;
}

// The cold run calls LoadScene alone; the warm run calls ShowLoadingScreen first. Each rig lives
// in its own scope, so the first is destroyed before the second loads.
TEST(SceneTexturePrefetch, TheLoadersTakeEveryPreparationAndMakeTheSameTextures) {
  const std::vector<uint8_t> pack = EmbeddedPack(453);
  if (pack.empty()) GTEST_SKIP() << "the build holds no generated scene pack";

  std::vector<LoadedTexture> cold;
  {
    SceneRig rig(pack);
    ASSERT_EQ(0, rig.saver->LoadScene(rig.device));
    cold = StoredTextures(rig.saver->textureStore);
  }
  ASSERT_GT(cold.size(), 20u);

  // The counters are compared as differences, so whatever they held before the warm run does not
  // matter.
  const TexturePrefetchCounts before = D3DXTexturePrefetchCounts();
  std::vector<LoadedTexture> warm;
  {
    SceneRig rig(pack);
    rig.saver->ShowLoadingScreen(rig.device);  // starts the warm start
    ASSERT_EQ(0, rig.saver->LoadScene(rig.device));
    warm = StoredTextures(rig.saver->textureStore);
  }
  const TexturePrefetchCounts after = D3DXTexturePrefetchCounts();

  ASSERT_EQ(warm.size(), cold.size());
  for (std::size_t i = 0; i < cold.size(); ++i) EXPECT_TRUE(warm[i] == cold[i]) << cold[i].name;
  EXPECT_GE(after.queued - before.queued, 20u) << "the warm start queued the scene's images";
  EXPECT_EQ(after.givenUp - before.givenUp, 0u) << "a prepared image no loader asked for";
  // With nothing given up, equal differences mean that the loaders took as many images as were
  // queued.
  EXPECT_EQ(after.taken - before.taken, after.queued - before.queued);
}

TEST(SceneTexturePrefetch, HandsOverTheBytesExtractionGivesAndOnlyForItsOwnPack) {
  const std::vector<uint8_t> pack = EmbeddedPack(453);
  if (pack.empty()) GTEST_SKIP() << "the build holds no generated scene pack";
  SceneRig rig(pack);
  MediaPack scene{};
  LoadMediaPack(&scene, kMediaPackScene);
  std::vector<uint8_t> copy = pack;  // the same bytes at another address: another pack
  MediaPack other{copy.data(), static_cast<std::uint32_t>(copy.size()), 0};
  const char* name = "texture/terra/MEADOW.jpg";  // any spelling the reader matches

  StartSceneTexturePrefetch(rig.saver->textureStore);
  AwaitSceneTexturePrefetchQueue();
  std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  // The foreign pack is tried first: a file is handed over once, so after the successful take a
  // refusal would prove nothing about the pack.
  EXPECT_FALSE(TakeSceneTexturePrefetchFile(other, name, &data, &length));
  ASSERT_TRUE(TakeSceneTexturePrefetchFile(scene, name, &data, &length));
  std::uint8_t* extracted = nullptr;
  std::uint32_t extractedLength = 0;
  ASSERT_EQ(PackExtract(&extracted, &extractedLength, name, &scene, kMediaPackPassword), 1);
  EXPECT_EQ(std::vector<uint8_t>(data, data + length),
            std::vector<uint8_t>(extracted, extracted + extractedLength));
  // The taken and the extracted buffers both belong to the caller and are released with free. The
  // pointer in data is stale from here on, and the calls below must return false.
  std::free(data);
  std::free(extracted);
  EXPECT_FALSE(TakeSceneTexturePrefetchFile(scene, name, &data, &length)) << "handed over twice";
  EXPECT_FALSE(TakeSceneTexturePrefetchFile(scene, "Data/Land.eld", &data, &length))
      << "only the images are extracted ahead";
  EndSceneTexturePrefetch();
}

}  // namespace
