#include "scene/elements/grass_fixture.h"
#include "scene/scene_random.h"

#include <algorithm>
#include <cstdlib>

namespace {

TEST_F(GrassTest, DensitySettingScalesEachPatch) {
  Terrain t;
  LoadFlatTerrain(t);
  FileImage f;
  f.I32(1).F32(-20).F32(0).F32(-20).I32(30);
  LoadPatches(f);
  SeedSceneRandom(7);
  grass.BuildGrass(device_, t, false);
  EXPECT_EQ(22, BladeCount());
  grass.BuildGrass(device_, t, true);
  EXPECT_EQ(33, BladeCount());
  ASSERT_EQ(16u, grass.cells.size());
  for (const GrassCell& cell : grass.cells) {
    for (const Vec3& b : cell.blades) EXPECT_NEAR(2.075f, b.y, 1e-4f);  // stood on the ground
    if (!cell.blades.empty()) {
      EXPECT_EQ(0.0f, cell.min.y);  // never above 0
      EXPECT_NEAR(2.075f, cell.max.y, 1e-4f);
    }
  }
}

TEST_F(GrassTest, BladeOnACellBorderIsDropped) {
  // With no grid spacing to scatter over, every blade stands exactly on its patch centre. The
  // grass cells of a 100-wide terrain meet at x = 0, so the patch there loses all its blades.
  Terrain t;
  LoadFlatTerrain(t);
  t.stepX = 0.0f;
  FileImage f;
  f.I32(2).F32(0).F32(0).F32(10).I32(4).F32(10).F32(0).F32(10).I32(4);
  LoadPatches(f);
  grass.BuildGrass(device_, t, false);
  EXPECT_EQ(3, BladeCount());  // trunc(4 x 0.75) blades at x = 10; none at x = 0
}

TEST_F(GrassTest, EachBladeIsTwoCrossedQuadsOfOneScale) {
  Terrain t;
  LoadFlatTerrain(t);
  FileImage f;
  f.I32(1).F32(-20).F32(0).F32(-20).I32(4);
  LoadPatches(f);
  grass.BuildGrass(device_, t, false);  // three blades
  const GrassCell* filled = nullptr;
  for (const GrassCell& cell : grass.cells)
    if (!cell.blades.empty()) filled = &cell;
  ASSERT_NE(nullptr, filled);
  struct V {
    float x, y, z, u, v;
  };
  auto v = Contents<V>(filled->buffer);
  ASSERT_EQ(12u * filled->blades.size(), v.size());
  const Vec3 base = filled->blades[0];
  // Quad 0 spans x, quad 1 spans z; both rise 6.75 s from the root, stored at 4x scale.
  const float width0 = v[1].x - v[0].x, width1 = v[7].z - v[6].z;
  const float height = v[2].y - v[1].y;
  EXPECT_NEAR(base.y / 0.25f, v[0].y, 1e-3f);
  EXPECT_NEAR(std::abs(width0), std::abs(width1), 1e-3f);
  EXPECT_NEAR(0.0f, v[7].x - v[6].x, 1e-3f);
  EXPECT_NEAR(6.75f / 6.0f, height / std::abs(width0), 1e-3f);
  const float s = std::abs(width0) / 6.0f;
  EXPECT_GE(s, 1.75f - 1e-4f);
  EXPECT_LE(s, 2.25f + 1e-4f);
}

TEST_F(GrassTest, PassLeavesTheSameStatesWithOrWithoutItsShader) {
  // The scene enters the grass pass with the alpha test on at 48; the sun and its flare come
  // next and need it off again, culling back on and additive blending.
  Terrain t;
  BuildOnePatchOnFlatGround(t);
  for (bool withShader : {false, true}) {
    grass.shader = withShader ? MakeShader(kGrassShaderDeclaration) : 0;
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHAREF, 48);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    grass.DrawGrass(device_, scene);
    DWORD alphaTest = 1, cull = 0, destBlend = 0;
    device_->GetRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
    device_->GetRenderState(D3DRS_CULLMODE, &cull);
    device_->GetRenderState(D3DRS_DESTBLEND, &destBlend);
    EXPECT_EQ(static_cast<DWORD>(FALSE), alphaTest) << "shader " << withShader;
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), cull) << "shader " << withShader;
    EXPECT_EQ(static_cast<DWORD>(D3DBLEND_ONE), destBlend) << "shader " << withShader;
  }
}

TEST_F(GrassTest, BladesSampleOneMipLevelAndTheLaterPassesGetTrilinearBack) {
  // Every grass draw reads the nearest mip level, linearly filtered within it; the passes after
  // the grass (the sun's flare, the next frame's sky) find trilinear filtering as they left it.
  Terrain t;
  BuildOnePatchOnFlatGround(t);
  grass.shader = MakeShader(kGrassShaderDeclaration);
  std::copy(kOpenViewFrustum, kOpenViewFrustum + 6, scene.viewFrustum);  // nothing culled
  for (DWORD state : {D3DTSS_MINFILTER, D3DTSS_MAGFILTER, D3DTSS_MIPFILTER})
    device_->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(state), D3DTEXF_LINEAR);
  const std::size_t mark = Log().Mark();
  grass.DrawGrass(device_, scene);

  DWORD filter[3] = {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR};  // min, mag, mip
  int draws = 0;
  for (const TraceCall& call : Log().Since(mark)) {
    if (call.name == "SetTextureStageState" && call.Arg(0) == 0) {
      if (call.Arg(1) == D3DTSS_MINFILTER) filter[0] = call.Arg(2);
      if (call.Arg(1) == D3DTSS_MAGFILTER) filter[1] = call.Arg(2);
      if (call.Arg(1) == D3DTSS_MIPFILTER) filter[2] = call.Arg(2);
    }
    if (call.name != "DrawPrimitive") continue;
    ++draws;
    EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), filter[0]);
    EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), filter[1]);
    EXPECT_EQ(static_cast<DWORD>(D3DTEXF_POINT), filter[2]);
  }
  EXPECT_GT(draws, 0);
  DWORD mip = 0;
  device_->GetTextureStageState(0, D3DTSS_MIPFILTER, &mip);
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_LINEAR), mip);
}

TEST_F(GrassTest, CellsOutsideTheSceneFrustumAreNotDrawn) {
  // The patch stands at x = -20: its blades fill cells that end at x = 0 at the most.
  Terrain t;
  BuildOnePatchOnFlatGround(t);
  grass.shader = MakeShader(kGrassShaderDeclaration);
  std::size_t filled = 0;
  for (const GrassCell& cell : grass.cells) filled += cell.blades.empty() ? 0 : 1;
  ASSERT_GT(filled, 0u);
  const struct {
    const char* what;
    Vec4 plane;
    bool drawn;
  } cases[] = {
      {"open", {0, 0, 0, 1}, true},
      {"only x > 1 inside", {1, 0, 0, -1}, false},
      {"only x < -1 inside", {-1, 0, 0, -1}, true},
      {"everything outside", {0, 0, 0, -1}, false},
  };
  for (const auto& c : cases) {
    std::copy(kOpenViewFrustum, kOpenViewFrustum + 6, scene.viewFrustum);
    scene.viewFrustum[0] = c.plane;
    device_->ClearDraws();
    grass.DrawGrass(device_, scene);
    EXPECT_EQ(c.drawn ? filled : 0u, device_->Draws().size()) << c.what;
  }
}

}  // namespace
