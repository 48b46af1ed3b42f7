#include "scene/elements/terrain.h"

#include <map>
#include <tuple>

#include "scene/elements/element_fixture.h"

namespace {

// A regular grid of `columns` x `rows` over size x size, column 0 at -size/2, row 0 at +size/2
// (rows running toward -z), height from `height(x, z)` and texture slot from `slot(c, r)`.
template <typename Height, typename Slot>
FileImage GridFile(int names, int columns, int rows, float sizeX, float sizeZ, Height height,
                   Slot slot) {
  FileImage f;
  f.U32(static_cast<std::uint32_t>(names));
  for (int k = 1; k <= names; ++k) f.Str("ground" + std::to_string(k) + ".jpg");
  f.F32(sizeX).F32(sizeZ).U32(columns).U32(rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const float x = -sizeX / 2 + sizeX * c / (columns - 1);
      const float z = sizeZ / 2 - sizeZ * r / (rows - 1);
      f.U32(static_cast<std::uint32_t>(slot(c, r))).F32(x).F32(height(x, z)).F32(z);
    }
  }
  return f;
}

class TerrainTest : public ElementTest {
 protected:
  std::vector<SceneVertex> Solid(const Terrain& t, int k) {
    auto v = Contents<SceneVertex>(t.layers[k].solidVertices);
    v.resize(3 * t.layers[k].solidCount);
    return v;
  }
  std::vector<SceneVertex> Blend(const Terrain& t, int k) {
    auto v = Contents<SceneVertex>(t.layers[k].blendVertices);
    v.resize(3 * t.layers[k].blendCount);
    return v;
  }
};

TEST_F(TerrainTest, ThreeTexturesInOneTriangleBlendOverABlackBase) {
  // Cell (0, 0) splits into [(0,0), (1,0), (1,1)] and [(0,1), (0,0), (1,1)]; its first triangle
  // has the slots 1, 2 and 3 at its corners.
  auto slot = [](int c, int r) {
    if (c == 1 && r == 0) return 2;
    if (c == 1 && r == 1) return 3;
    return 1;
  };
  FileImage file = GridFile(
      3, 2, 2, 10, 10, [](float, float) { return 0.0f; }, slot);
  Terrain t;
  t.LoadTerrain(device_, "Data/Land.eld", file.data(), file.size());
  ASSERT_EQ(4, t.layerCount);
  EXPECT_STREQ("Black.bmp", t.layers[0].name);
  EXPECT_STREQ("ground3.jpg", t.layers[3].name);

  EXPECT_EQ(2, t.layers[0].solidCount);  // both triangles of the cell are mixed
  EXPECT_EQ(0, t.layers[1].solidCount);
  EXPECT_EQ(2, t.layers[1].blendCount);  // anchor of both
  EXPECT_EQ(1, t.layers[2].blendCount);
  EXPECT_EQ(2, t.layers[3].blendCount);  // corner (1,1) belongs to both triangles

  // The layers drawn for one triangle add up to 255 at each of its corners.
  std::map<std::tuple<float, float, float, float, float, float>, std::map<int, unsigned>> sums;
  for (int k = 1; k < t.layerCount; ++k) {
    auto v = Blend(t, k);
    for (size_t i = 0; i < v.size(); i += 3) {
      auto key = std::make_tuple(v[i].position.x, v[i].position.z, v[i + 1].position.x,
                                 v[i + 1].position.z, v[i + 2].position.x, v[i + 2].position.z);
      for (int j = 0; j < 3; ++j) sums[key][j] += v[i + j].color >> 24;
    }
  }
  ASSERT_EQ(2u, sums.size());
  for (auto& [triangle, corners] : sums)
    for (auto& [corner, total] : corners) EXPECT_EQ(255u, total);
  // The black base carries the anchor layer's alphas: it fills in what the others leave out.
  auto base = Solid(t, 0);
  auto anchor = Blend(t, 1);
  ASSERT_EQ(anchor.size(), base.size());
  for (size_t i = 0; i < base.size(); ++i) EXPECT_EQ(anchor[i].color, base[i].color);
}

TEST_F(TerrainTest, OneTextureCellGivesTwoSolidTriangles) {
  FileImage file = GridFile(
      2, 2, 2, 10, 10, [](float, float) { return 1.0f; }, [](int, int) { return 2; });
  Terrain t;
  t.LoadTerrain(device_, "Data/Land.eld", file.data(), file.size());
  for (int k = 0; k < t.layerCount; ++k) {
    EXPECT_EQ(k == 2 ? 2 : 0, t.layers[k].solidCount) << k;
    EXPECT_EQ(0, t.layers[k].blendCount) << k;
  }
  for (const SceneVertex& v : Solid(t, 2))
    EXPECT_NEAR(1.0f, v.normal.y, 1e-6f);  // flat: straight up
}

TEST_F(TerrainTest, TextureRepeatsEveryThreeCells) {
  FileImage file = GridFile(
      1, 5, 2, 20, 5, [](float, float) { return 0.0f; }, [](int, int) { return 1; });
  Terrain t;
  t.LoadTerrain(device_, "Data/Land.eld", file.data(), file.size());
  // The vertex of column 3 (x = 5) ends the repeat of the cell starting at column 2 and starts
  // the one of the cell starting at column 3.
  bool sawOne = false, sawZero = false;
  for (const SceneVertex& v : Solid(t, 1)) {
    if (v.position.x != 5.0f) continue;
    sawOne = sawOne || v.u == 1.0f;
    sawZero = sawZero || v.u == 0.0f;
    EXPECT_TRUE(v.u == 1.0f || v.u == 0.0f) << v.u;
    EXPECT_TRUE(v.v == 1.0f || std::abs(v.v - 2.0f / 3.0f) < 1e-6f) << v.v;  // rows 0 and 1
  }
  EXPECT_TRUE(sawOne);
  EXPECT_TRUE(sawZero);
}

TEST_F(TerrainTest, HeightFollowsTheGroundPlaneAndItsBorderOutside) {
  auto plane = [](float x, float z) { return 0.1f * x - 0.05f * z + 3.0f; };
  FileImage file = GridFile(1, 4, 4, 30, 30, plane, [](int, int) { return 1; });
  Terrain t;
  t.LoadTerrain(device_, "Data/Land.eld", file.data(), file.size());
  struct Case {
    float x, z;
    int layer;
  } cases[] = {
      {1.0f, 2.0f, 0}, {-7.0f, 12.0f, 0}, {4.0f, -4.0f, 1}, {-100.0f, 3.0f, 0}, {60.0f, -90.0f, 2}};
  for (const Case& c : cases) {
    float y = -1.0f;
    ASSERT_TRUE(t.TerrainHeightAt(c.x, &y, c.z, c.layer));
    // Outside the grid the border cell's plane is extended, which for a planar ground is the plane.
    EXPECT_NEAR(plane(c.x, c.z) + (c.layer + 1) * 0.075f, y, 1e-3f) << c.x << "," << c.z;
  }
}

TEST_F(TerrainTest, BrokenFilesLeaveNoTerrain) {
  FileImage good = GridFile(
      2, 3, 3, 10, 10, [](float, float) { return 0.0f; }, [](int, int) { return 1; });
  FileImage tooManyNames;
  tooManyNames.U32(50);
  FileImage hugeGrid;
  hugeGrid.U32(0).F32(10).F32(10).U32(100000).U32(100000);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"cut in the cells", std::vector<std::uint8_t>(good.bytes.begin(), good.bytes.end() - 7)},
      {"cut in the names", std::vector<std::uint8_t>(good.bytes.begin(), good.bytes.begin() + 9)},
      {"more names than slots", tooManyNames.bytes},
      {"a grid larger than its data", hugeGrid.bytes},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    Terrain t;
    t.LoadTerrain(device_, "Data/Land.eld", c.bytes.data(),
                  static_cast<std::uint32_t>(c.bytes.size()));
    float y = 0.0f;
    EXPECT_FALSE(t.TerrainHeightAt(0, &y, 0, 0)) << c.what;
    EXPECT_EQ(0, t.layerCount) << c.what;
  }
}

TEST_F(TerrainTest, SlotTheFileDoesNotNameIsDrawnAsTheBlackBase) {
  FileImage file = GridFile(
      1, 2, 2, 10, 10, [](float, float) { return 0.0f; }, [](int, int) { return 7; });
  Terrain t;
  t.LoadTerrain(device_, "Data/Land.eld", file.data(), file.size());
  ASSERT_EQ(2, t.layerCount);
  EXPECT_EQ(2, t.layers[0].solidCount);
}

TEST_F(TerrainTest, RenderLeavesTheStatesLaterDrawsRelyOn) {
  FileImage file = GridFile(
      2, 3, 3, 10, 10, [](float, float) { return 0.0f; },
      [](int c, int) { return c == 0 ? 1 : 2; });
  Terrain t;
  t.LoadTerrain(device_, "Data/Land.eld", file.data(), file.size());
  const auto mark = Log().Mark();
  t.RenderTerrain(device_, scene_);
  TraceLog after;
  for (const TraceCall& call : Log().Since(mark)) after.Record(call);
  auto states = after.RenderStates();
  ASSERT_GE(states.size(), 10u);
  const std::vector<std::pair<DWORD, DWORD>> closing = {
      {D3DRS_ZWRITEENABLE, FALSE},         {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRS_DESTBLEND, D3DBLEND_ONE},     {D3DRS_ALPHABLENDENABLE, TRUE},
      {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
      {D3DRS_ZWRITEENABLE, FALSE},         {D3DRS_ZWRITEENABLE, FALSE},
      {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_ONE}};
  const std::vector<std::pair<DWORD, DWORD>> last(states.end() - 10, states.end());
  EXPECT_EQ(closing, last);
  // Opaque layers first with blending off, then the blended ones with it on.
  const auto draws = device_->Draws();
  ASSERT_FALSE(draws.empty());
  bool blendedSeen = false;
  for (const TraceDraw& d : draws) {
    const bool blended = d.RenderState(D3DRS_ALPHABLENDENABLE) == TRUE;
    EXPECT_FALSE(blendedSeen && !blended);
    blendedSeen = blendedSeen || blended;
    EXPECT_EQ(TRUE, d.RenderState(D3DRS_ZWRITEENABLE));
  }
  EXPECT_TRUE(blendedSeen);
}

}  // namespace
