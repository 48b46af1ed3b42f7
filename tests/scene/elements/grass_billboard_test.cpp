#include "scene/billboards.h"
#include "scene/elements/element_fixture.h"
#include "scene/elements/terrain.h"
#include "scene/grass.h"

#include <algorithm>
#include <cstdlib>

#include "scene/scene_frame_state.h"

namespace {

class GrassTest : public ElementTest {
 protected:
  void LoadFlatTerrain(Terrain& t) {
    // 100 x 100 flat ground at height 2, step 10.
    FileImage f;
    f.U32(1).Str("meadow.jpg").F32(100).F32(100).U32(11).U32(11);
    for (int r = 0; r < 11; ++r)
      for (int c = 0; c < 11; ++c) f.U32(1).F32(-50.0f + 10 * c).F32(2.0f).F32(50.0f - 10 * r);
    t.LoadTerrain(device_, "Data/Land.eld", f.data(), f.size());
  }
  // One patch of eight blades on the flat ground.
  void BuildOnePatchOnFlatGround(Terrain& t) {
    LoadFlatTerrain(t);
    FileImage f;
    f.I32(1).F32(-20).F32(0).F32(-20).I32(8);
    LoadGrassPatches(device_, "Data/grass.egr", f.data(), f.size());
    BuildGrass(device_, t, false);
  }
  static constexpr DWORD kGrassShaderDeclaration[] = {0x20000000, 0x40020000, 0x40010007, 0xFFFFFFFF};
  int BladeCount() {
    int n = 0;
    for (const GrassCell& cell : g_grassCells) n += static_cast<int>(cell.blades.size());
    return n;
  }
};

TEST_F(GrassTest, DensitySettingScalesEachPatch) {
  Terrain t;
  LoadFlatTerrain(t);
  FileImage f;
  f.I32(1).F32(-20).F32(0).F32(-20).I32(30);
  LoadGrassPatches(device_, "Data/grass.egr", f.data(), f.size());
  std::srand(7);
  BuildGrass(device_, t, false);
  EXPECT_EQ(22, BladeCount());
  BuildGrass(device_, t, true);
  EXPECT_EQ(33, BladeCount());
  ASSERT_EQ(16u, g_grassCells.size());
  for (const GrassCell& cell : g_grassCells) {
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
  LoadGrassPatches(device_, "Data/grass.egr", f.data(), f.size());
  BuildGrass(device_, t, false);
  EXPECT_EQ(3, BladeCount());  // trunc(4 x 0.75) blades at x = 10; none at x = 0
}

TEST_F(GrassTest, EachBladeIsTwoCrossedQuadsOfOneScale) {
  Terrain t;
  LoadFlatTerrain(t);
  FileImage f;
  f.I32(1).F32(-20).F32(0).F32(-20).I32(4);
  LoadGrassPatches(device_, "Data/grass.egr", f.data(), f.size());
  BuildGrass(device_, t, false);  // three blades
  const GrassCell* filled = nullptr;
  for (const GrassCell& cell : g_grassCells)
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
    g_grassShader = withShader ? MakeShader(kGrassShaderDeclaration) : 0;
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHAREF, 48);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawGrass(device_);
    DWORD alphaTest = 1, cull = 0, destBlend = 0;
    device_->GetRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
    device_->GetRenderState(D3DRS_CULLMODE, &cull);
    device_->GetRenderState(D3DRS_DESTBLEND, &destBlend);
    EXPECT_EQ(static_cast<DWORD>(FALSE), alphaTest) << "shader " << withShader;
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), cull) << "shader " << withShader;
    EXPECT_EQ(static_cast<DWORD>(D3DBLEND_ONE), destBlend) << "shader " << withShader;
  }
  g_grassShader = 0;
}

TEST_F(GrassTest, BladesSampleOneMipLevelAndTheLaterPassesGetTrilinearBack) {
  // Every grass draw reads the nearest mip level, linearly filtered within it; the passes after
  // the grass (the sun's flare, the next frame's sky) find trilinear filtering as they left it.
  Terrain t;
  BuildOnePatchOnFlatGround(t);
  g_grassShader = MakeShader(kGrassShaderDeclaration);
  Vec4 saved[6];
  std::copy(g_viewFrustum, g_viewFrustum + 6, saved);
  std::fill(g_viewFrustum, g_viewFrustum + 6, Vec4(0.0f, 0.0f, 0.0f, 1.0f));  // nothing culled
  for (DWORD state : {D3DTSS_MINFILTER, D3DTSS_MAGFILTER, D3DTSS_MIPFILTER})
    device_->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(state), D3DTEXF_LINEAR);
  const std::size_t mark = Log().Mark();
  DrawGrass(device_);
  std::copy(saved, saved + 6, g_viewFrustum);
  g_grassShader = 0;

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

class BillboardTest : public ElementTest {};

TEST_F(BillboardTest, ColourAndSwayFollowKindAndScale) {
  struct Case {
    std::int32_t kind;
    float scale;
    DWORD colour;
    float swayLow, swayHigh;
  } cases[] = {
      {0, 2.0f, 0x46FFFFFF, 0.75f, 1.0f}, {2, 2.0f, 0x46FFFFFF, 0.75f, 1.0f},
      {3, 6.0f, 0x46FFFFFF, 0.0f, 0.0f},  {4, 4.9f, 0xFFFFFFFF, 0.25f, 0.25f},
      {5, 5.0f, 0xFFFFFFFF, 0.0f, 0.0f},  {7, 3.0f, 0x64FFFFFF, 0.25f, 0.25f},
      {9, 9.0f, 0x64FFFFFF, 0.0f, 0.0f},  {8, 1.0f, 0xFFFFFFFF, 0.25f, 0.25f},
  };
  FileImage f;
  f.I32(static_cast<std::int32_t>(std::size(cases)) + 1);
  for (const Case& c : cases) f.F32(1).F32(2).F32(3).F32(c.scale).I32(c.kind);
  f.F32(0).F32(0).F32(0).F32(1).I32(12);  // a kind no slot draws
  LoadBillboards(device_, "Data/Billboard.ebl", f.data(), f.size());
  FillBillboardQuad();
  for (TreeSlot& slot : g_treeSlots) {
    slot.buffer = -1;
    slot.triangles = 0;
  }
  for (int k = 0; k < kTreeKinds; ++k) g_bufferPool.CreateVB(g_treeSlots[k].buffer, kSceneVertex2Format, kTreeSlotVertices);
  g_billboardFillCounter = 0;
  g_billboardShader = MakeShader(kBillboardDeclaration);
  DrawBillboards(device_);
  DrawBillboards(device_);  // the second pass only draws

  for (const Case& c : cases) {
    auto v = Contents<SceneVertex2>(PoolBuffer(g_treeSlots[c.kind].buffer));
    EXPECT_EQ(2, g_treeSlots[c.kind].triangles);
    EXPECT_EQ(c.colour, v[0].color) << c.kind;
    EXPECT_EQ(c.scale, v[0].u1);
    EXPECT_GE(v[0].v1, c.swayLow) << c.kind;
    EXPECT_LE(v[0].v1, c.swayHigh) << c.kind;
    EXPECT_EQ(3.0f, v[5].normal.z);                 // the billboard's position rides in the normal
    EXPECT_EQ(g_billboardQuad[5].position.y, v[5].position.y);
  }
  EXPECT_EQ(0, g_treeSlots[1].triangles);  // a kind with no billboards issues no draw
  EXPECT_EQ(2u * 8, Log().Count("DrawPrimitive"));
  EXPECT_EQ(2, g_billboardFillCounter);
  g_billboardShader = 0;
}

TEST_F(BillboardTest, SlotBuffersAreSizedToTheirKindAndFillsStayInside) {
  FileImage f;
  const std::int32_t kinds[] = {4, 4, 6, 4};
  f.I32(static_cast<std::int32_t>(std::size(kinds)));
  for (std::int32_t kind : kinds) f.F32(1).F32(2).F32(3).F32(2).I32(kind);
  LoadBillboards(device_, "Data/Billboard.ebl", f.data(), f.size());
  FillBillboardQuad();
  const struct {
    int kind, vertices;
  } sizes[] = {{4, 18}, {6, 6}, {1, 6}};  // a kind without billboards still gets one quad
  for (const auto& c : sizes) EXPECT_EQ(c.vertices, TreeSlotVertices(c.kind)) << c.kind;

  for (TreeSlot& slot : g_treeSlots) {
    slot.buffer = -1;
    slot.triangles = 0;
  }
  for (int k = 0; k < kTreeKinds; ++k) g_bufferPool.CreateVB(g_treeSlots[k].buffer, kSceneVertex2Format, TreeSlotVertices(k));
  g_bufferPool.CreateVB(g_treeSlots[4].buffer, kSceneVertex2Format, 12);  // two of kind 4's three quads
  g_billboardFillCounter = 0;
  g_billboardShader = MakeShader(kBillboardDeclaration);
  DrawBillboards(device_);
  EXPECT_EQ(4, g_treeSlots[4].triangles);  // what the buffer holds, not what the table has
  EXPECT_EQ(12u, Contents<SceneVertex2>(PoolBuffer(g_treeSlots[4].buffer)).size());
  EXPECT_EQ(2, g_treeSlots[6].triangles);
  EXPECT_EQ(0, g_treeSlots[1].triangles);
  g_billboardShader = 0;
}

}  // namespace
