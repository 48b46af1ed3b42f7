// The end of loading: every model of the generated world drawn once off screen, whatever the
// camera will see first, so no material meets the device for the first time in a later frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/os/embedded_resources.h"
#include "scene_rig.h"

namespace {

TEST(FinishLoading, DrawsEveryMeshOfEveryModelOnceInsideASceneAndPresentsNothing) {
  std::vector<uint8_t> pack = EmbeddedPack(453);
  if (pack.empty()) GTEST_SKIP() << "the build holds no generated scene pack";
  SceneRig rig(pack);
  ASSERT_EQ(0, rig.saver->LoadScene(rig.device));
  CNatureSaver& s = *rig.saver;
  std::size_t meshes = 0;
  for (int32_t i = 0; i < s.map.modelCount; ++i)
    for (const ModelMesh& mesh : s.map.models[i].model.meshes)
      meshes += mesh.unique.empty() ? 0 : 1;
  ASSERT_GT(meshes, 0u);
  // A frustum that sees nothing: the models must be drawn all the same.
  for (Vec4& plane : s.sceneContext.viewFrustum) plane = Vec4(0.0f, 0.0f, 0.0f, -1.0f);

  const std::size_t mark = rig.Log().Mark();
  ASSERT_EQ(0, s.FinishLoading(rig.device));
  const std::vector<TraceCall> calls = rig.Log().Since(mark);

  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().name, "BeginScene");
  EXPECT_EQ(calls.back().name, "EndScene");
  std::size_t draws = 0;
  for (const TraceCall& c : calls) {
    EXPECT_NE(c.name, "Present");
    if (c.name == "DrawIndexedPrimitive") ++draws;
  }
  EXPECT_EQ(draws, meshes);
  for (const Vec4& plane : s.sceneContext.viewFrustum)
    EXPECT_EQ(plane.w, -1.0f) << "the frame's frustum is left alone";
}

// The warm-up's pixels are never seen: every draw lands in one pixel, and the frame gets its
// own viewport back, depth range included.
TEST(FinishLoading, DrawsIntoOnePixelAndGivesTheFrameItsViewportBack) {
  std::vector<uint8_t> pack = EmbeddedPack(453);
  if (pack.empty()) GTEST_SKIP() << "the build holds no generated scene pack";
  SceneRig rig(pack);
  ASSERT_EQ(0, rig.saver->LoadScene(rig.device));
  const D3DVIEWPORT8 frame{3, 5, 100, 50, 0.25f, 0.75f};
  ASSERT_EQ(D3D_OK, rig.device->SetViewport(&frame));

  const std::size_t mark = rig.Log().Mark();
  ASSERT_EQ(0, rig.saver->FinishLoading(rig.device));
  std::vector<DWORD> viewport;  // X, Y, width, height of the last SetViewport
  std::size_t draws = 0;
  for (const TraceCall& c : rig.Log().Since(mark)) {
    if (c.name == "SetViewport") viewport = {c.Arg(0), c.Arg(1), c.Arg(2), c.Arg(3)};
    if (c.name != "DrawIndexedPrimitive") continue;
    ++draws;
    ASSERT_EQ(viewport.size(), 4u) << "a warm-up draw before any one-pixel viewport";
    EXPECT_EQ(viewport[2], 1u);
    EXPECT_EQ(viewport[3], 1u);
  }
  ASSERT_GT(draws, 0u);

  D3DVIEWPORT8 after{};
  ASSERT_EQ(D3D_OK, rig.device->GetViewport(&after));
  EXPECT_EQ(after.X, frame.X);
  EXPECT_EQ(after.Y, frame.Y);
  EXPECT_EQ(after.Width, frame.Width);
  EXPECT_EQ(after.Height, frame.Height);
  EXPECT_EQ(after.MinZ, frame.MinZ);
  EXPECT_EQ(after.MaxZ, frame.MaxZ);
}

}  // namespace
