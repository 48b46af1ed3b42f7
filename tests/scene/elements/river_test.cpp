/*
 * Checks how River reads strips of control points and builds them into pairs of vertices, one on
 * each bank. Each test writes a small file image, loads it, and mostly calls UpdateRiver, which
 * builds the meshes, before reading the vertices or counting device calls. The expected sizes
 * share one rule: n points give (n - 1) / 3 whole segments, and a built strip has 54 pairs per
 * segment plus one closing pair.
 */
#include "scene/elements/river.h"

#include "scene/elements/element_fixture.h"

namespace {

constexpr DWORD kRiverTestDeclaration[6] = {0x20000000, 0x40020000, 0x40020003,
                                            0x40040005, 0x40010007, 0xFFFFFFFF};

class RiverTest : public ElementTest {
 protected:
  // One strip along +x at height 1 with half-width 2 at every point.
  static FileImage StripFile(int points, int closed, float length = 10.0f) {
    FileImage f;
    f.I32(1)
        .U16(static_cast<std::uint16_t>(points))
        .U16(0xBEEF)
        .Str("water.tga")
        .F32(length)
        .I32(closed);
    // Points lie 4 units apart along x, so four of them span 12 units. The fourth float is the
    // half-width.
    for (int p = 0; p < points; ++p) f.F32(4.0f * p).F32(1.0f).F32(0.0f).F32(2.0f);
    return f;
  }
  std::vector<SceneVertex> Built(const River& river, int strip) {
    auto v = Contents<SceneVertex>(PoolBuffer(river.strips[strip].vertexBuffer));
    // Cuts the buffer contents down to the pairs in use, two vertices each, so that back() is the
    // B side of the closing pair.
    v.resize(2 * river.strips[strip].sliceCount);
    return v;
  }
};

TEST_F(RiverTest, FourPointStripIsOneSegmentOfFiftyFivePairs) {
  River river;
  river.CreateRiverShader(device_);
  FileImage file = StripFile(4, 0);
  river.LoadRiver(device_, textures_, "Data/Road.erd", file.data(), file.size());
  ASSERT_EQ(1, river.stripCount);
  EXPECT_EQ(1, river.strips[0].segmentCount);
  river.UpdateRiver(buffers_, 0);
  EXPECT_EQ(55, river.strips[0].sliceCount);
  auto v = Built(river, 0);
  // The strip runs along +x, its direction taken from each sample back to the one before
  // (heading 180): A lies at heading + 90, toward -z, B toward +z, each at the half-width.
  EXPECT_NEAR(0.0f, v[0].position.x, 1e-5f);
  EXPECT_NEAR(-2.0f, v[0].position.z, 1e-5f);
  EXPECT_NEAR(2.0f, v[1].position.z, 1e-5f);
  EXPECT_EQ(1.0f, v[0].position.y);
  EXPECT_EQ(1.0f, v[0].v);
  EXPECT_EQ(0.0f, v[1].v);
  EXPECT_EQ(0.0f, v[0].u);
  EXPECT_NEAR(12.0f / 10.0f, v.back().u, 1e-4f);  // travelled 12 units at 10 per repeat
  EXPECT_NEAR(12.0f, v.back().position.x, 1e-4f);
}

TEST_F(RiverTest, OpenStripFadesOverItsLastSegment) {
  River river;
  river.CreateRiverShader(device_);
  FileImage file = StripFile(10, 0);
  river.LoadRiver(device_, textures_, "Data/Road.erd", file.data(), file.size());
  river.UpdateRiver(buffers_, 0);
  // Ten points give 3 segments, and 3 * 54 + 1 = 163. Pairs 108 to 161 belong to the last segment
  // and pair 162 closes the strip. The A vertex of pair n is at index 2 * n.
  ASSERT_EQ(163, river.strips[0].sliceCount);
  auto v = Built(river, 0);
  EXPECT_EQ(0xFFFFFFFFu, v[2 * 53].color);   // first two segments opaque
  EXPECT_EQ(255u, v[2 * 108].color >> 24);   // k = 1 of the last segment
  // Both alphas fit a fall of 255 / 54 per pair: 255 at k = 1, and 4.72 cut down to 4 at k = 54.
  EXPECT_EQ(4u, v[2 * 161].color >> 24);     // k = 54
  EXPECT_EQ(0x00FFFFFFu, v[2 * 162].color);  // the closing pair is transparent
  EXPECT_EQ(0x00FFFFFFu, v[2 * 162 + 1].color);
}

TEST_F(RiverTest, ClosedStripEndsOnItsFirstPair) {
  River river;
  river.CreateRiverShader(device_);
  FileImage file = StripFile(7, 1);
  river.LoadRiver(device_, textures_, "Data/Road.erd", file.data(), file.size());
  river.UpdateRiver(buffers_, 0);
  auto v = Built(river, 0);
  ASSERT_EQ(2u * 109, v.size());
  // The last control point is at x = 24, yet the closing pair must sit on the first pair at x = 0.
  // The comparison is exact because any difference would leave a gap in the loop.
  EXPECT_EQ(v[0].position.x, v[v.size() - 2].position.x);
  EXPECT_EQ(v[0].position.z, v[v.size() - 2].position.z);
  EXPECT_EQ(v[1].position.z, v.back().position.z);
  for (const SceneVertex& vertex : v) EXPECT_EQ(0xFFFFFFFFu, vertex.color);
}

TEST_F(RiverTest, MeshesAreBuiltByTheFirstTwoUpdatesOnly) {
  River river;
  river.CreateRiverShader(device_);
  FileImage file = StripFile(4, 0);
  river.LoadRiver(device_, textures_, "Data/Road.erd", file.data(), file.size());
  for (int update = 0; update < 4; ++update) river.UpdateRiver(buffers_, 0);
  EXPECT_EQ(2u, Log().Count("CreateVertexBuffer"));
  // The countdown has to stop at zero. Updates three and four must neither build again nor take it
  // below.
  EXPECT_EQ(0, river.rebuildCountdown);
}

TEST_F(RiverTest, StripsWithoutASegmentDrawNothing) {
  FileImage f;
  f.I32(3);
  // One, two and three points all give (n - 1) / 3 = 0 segments. The strips are still counted as
  // loaded but have nothing to draw.
  for (int points : {1, 2, 3}) {
    f.U16(static_cast<std::uint16_t>(points)).U16(0).Str("water2.tga").F32(10).I32(0);
    for (int p = 0; p < points; ++p) f.F32(p).F32(0).F32(0).F32(1);
  }
  River river;
  river.CreateRiverShader(device_);
  river.LoadRiver(device_, textures_, "Data/Road.erd", f.data(), f.size());
  ASSERT_EQ(3, river.stripCount);
  river.UpdateRiver(buffers_, 0);
  river.shader = MakeShader(kRiverTestDeclaration);  // a shader, so only the strips decide
  river.DrawRiver(device_, scene_);
  EXPECT_EQ(0u, Log().Count("DrawPrimitive"));
}

TEST_F(RiverTest, FileBeyondItsLimitsIsReadSafely) {
  // 30 strips announced, each of 200 points: 25 strips are kept with 150 points each.
  FileImage f;
  f.I32(30);
  for (int s = 0; s < 30; ++s) {
    f.U16(200).U16(0).Str("water3.tga").F32(15).I32(0);
    // The z coordinate carries the strip number. Strip 24 reads back 24 only if the 50 surplus
    // points of each earlier strip were skipped, not taken for the next header.
    for (int p = 0; p < 200; ++p) f.F32(p).F32(0).F32(s).F32(1);
  }
  River river;
  river.CreateRiverShader(device_);
  river.LoadRiver(device_, textures_, "Data/Road.erd", f.data(), f.size());
  EXPECT_EQ(25, river.stripCount);
  EXPECT_EQ(150, river.strips[24].controlPointCount);
  EXPECT_EQ(24.0f, river.strips[24].controlPoints[0].z);  // later strips still line up
  // Computed from the 150 points kept: 149 / 3 = 49 whole segments.
  EXPECT_EQ(49, river.strips[0].segmentCount);

  FileImage cut = StripFile(10, 0);
  // The cut falls inside the last point, leaving 11 of its 16 bytes. The nine complete points do
  // not save the strip, and the river ends up with none.
  cut.bytes.resize(cut.bytes.size() - 5);
  River shortRiver;
  shortRiver.LoadRiver(device_, textures_, "Data/Road.erd", cut.data(), cut.size());
  EXPECT_EQ(0, shortRiver.stripCount);
}

}  // namespace
