// The generated terrain, loaded by the program's terrain loader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d8/trace/trace_resources.h"
#include "scene_device_fixture.h"

namespace {

class TerrainFileTest : public SceneDeviceTest {};

TEST_F(TerrainFileTest, GridCoversTheValleyWithRowsTowardMinusZ) {
  Terrain t;
  LoadGeneratedTerrain(t);
  EXPECT_FLOAT_EQ(150.0f, t.sizeX);
  EXPECT_FLOAT_EQ(200.0f, t.sizeZ);
  EXPECT_GE(t.columns, 2);
  EXPECT_GE(t.rows, 2);
  // A step of about 5 units.
  EXPECT_NEAR(5.0, t.stepX, 1.0);
  EXPECT_NEAR(5.0, t.stepZ, 1.0);
  for (int c = 0; c < t.columns; ++c) {
    EXPECT_FLOAT_EQ(100.0f, t.cells[c].z);
    EXPECT_FLOAT_EQ(-100.0f, t.cells[(t.rows - 1) * t.columns + c].z);
  }
  for (int r = 0; r < t.rows; ++r) {
    EXPECT_FLOAT_EQ(-75.0f, t.cells[r * t.columns].x);
    EXPECT_FLOAT_EQ(75.0f, t.cells[r * t.columns + t.columns - 1].x);
    for (int c = 0; c + 1 < t.columns; ++c) {
      const TerrainCell& a = t.cells[r * t.columns + c];
      const TerrainCell& b = t.cells[r * t.columns + c + 1];
      EXPECT_LT(a.x, b.x) << "row " << r << " column " << c;  // no folded cells
      if (r + 1 < t.rows) {
        EXPECT_GT(a.z, t.cells[(r + 1) * t.columns + c].z);
      }
    }
  }
}

TEST_F(TerrainFileTest, SlotsNameTexturesThatThePackHolds) {
  Terrain t;
  LoadGeneratedTerrain(t);
  ASSERT_GE(t.layerCount, 2);
  ASSERT_LE(t.layerCount, 50);  // Black.bmp and at most 49 ground textures
  EXPECT_STREQ("Black.bmp", t.layers[0].name);
  for (int s = 0; s < t.layerCount; ++s)
    EXPECT_FALSE(
        worldtest::Pack(453).Extract(std::string("Texture\\Terra\\") + t.layers[s].name).empty())
        << t.layers[s].name;
  std::vector<int> used(t.layerCount, 0);
  for (int i = 0; i < t.columns * t.rows; ++i) {
    ASSERT_GE(t.cells[i].textureSlot, 1);
    ASSERT_LT(t.cells[i].textureSlot, t.layerCount);
    used[t.cells[i].textureSlot]++;
  }
  for (int s = 1; s < t.layerCount; ++s)
    EXPECT_GT(used[s], 0) << t.layers[s].name << " is never used";
}

TEST_F(TerrainFileTest, EveryTriangleListFitsItsBufferAndBlendsShow) {
  Terrain t;
  LoadGeneratedTerrain(t);
  const int capacity = (t.columns - 1) * (t.rows - 1) * 2;
  int solid = 0, blend = 0;
  for (int s = 0; s < t.layerCount; ++s) {
    EXPECT_LE(t.layers[s].solidCount, capacity) << t.layers[s].name;
    EXPECT_LE(t.layers[s].blendCount, capacity) << t.layers[s].name;
    solid += t.layers[s].solidCount;
    blend += t.layers[s].blendCount;
  }
  // Both kinds exist: whole-texture cells and blended boundaries over the black base.
  EXPECT_GT(blend, 0);
  EXPECT_GT(t.layers[0].solidCount, 0);
  // Textures lie in coherent regions, not speckled: a good share of the triangles is whole.
  EXPECT_GT(solid - t.layers[0].solidCount, capacity / 3);
}

TEST_F(TerrainFileTest, WaterfallPoursOverACliffIntoAPool) {
  Terrain t;
  LoadGeneratedTerrain(t);
  double y;
  // The plateau stands at the spray's start, the lip is just east of it.
  ASSERT_TRUE(MeshHeight(t, 34.5, -4.5, y));
  EXPECT_NEAR(28.0, y, 1.5);
  // The spray's curve x = 33 - s, y = 28 - s^2 stays in the air in front of the cliff ...
  for (double z = -7; z <= -2; z += 0.5)
    for (double s = 0.3; s <= 5.3; s += 0.1) {
      ASSERT_TRUE(MeshHeight(t, 33 - s, z, y));
      EXPECT_LT(y, 28 - s * s) << "spray inside the ground at s " << s << " z " << z;
    }
  // ... and ends in the pool below the waterfall's sound.
  ASSERT_TRUE(MeshHeight(t, 26.5, -4.5, y));
  EXPECT_LT(y, -0.5);
  ASSERT_TRUE(MeshHeight(t, 27.5, -4.5, y));
  EXPECT_LT(y, 0.0);
}

// World units covered by one texture repeat along u and along v on a drawn triangle: the
// lengths of dP/du and dP/dv.
struct TexelSpan {
  double u, v;
};
bool SpanOf(const SceneVertex* t, TexelSpan& span) {
  const double du1 = t[1].u - t[0].u, dv1 = t[1].v - t[0].v, du2 = t[2].u - t[0].u,
               dv2 = t[2].v - t[0].v;
  const double det = du1 * dv2 - du2 * dv1;
  if (std::fabs(det) < 1e-9) return false;
  const Vec3 e1 = Vec3Subtract(t[1].position, t[0].position),
             e2 = Vec3Subtract(t[2].position, t[0].position);
  const double pu[3] = {(e1.x * dv2 - e2.x * dv1) / det, (e1.y * dv2 - e2.y * dv1) / det,
                        (e1.z * dv2 - e2.z * dv1) / det};
  const double pv[3] = {(e2.x * du1 - e1.x * du2) / det, (e2.y * du1 - e1.y * du2) / det,
                        (e2.z * du1 - e1.z * du2) / det};
  span.u = std::sqrt(pu[0] * pu[0] + pu[1] * pu[1] + pu[2] * pu[2]);
  span.v = std::sqrt(pv[0] * pv[0] + pv[1] * pv[1] + pv[2] * pv[2]);
  return true;
}

TEST_F(TerrainFileTest, SteepFacesAreNotStretchedByTheirTextureCoordinates) {
  Terrain t;
  LoadGeneratedTerrain(t);
  // One repeat covers 15 units on level ground (three cells of 5). On the triangles the program
  // draws, a face's rock may stretch, but not into smears: at most 2.5 times that up the face,
  // and the stretch along the face and across it within 2.5 of each other.
  const double level = 15.0, bound = 2.5;
  int steep = 0;
  double worst = 0, worstAnisotropy = 0;
  for (int s = 0; s < t.layerCount; ++s)
    for (IDirect3DVertexBuffer8* buffer : {t.layers[s].solidVertices, t.layers[s].blendVertices}) {
      const int count =
          buffer == t.layers[s].solidVertices ? t.layers[s].solidCount : t.layers[s].blendCount;
      const auto& bytes = static_cast<TraceVertexBuffer*>(buffer)->Bytes();
      std::vector<SceneVertex> v(bytes.size() / sizeof(SceneVertex));
      std::memcpy(v.data(), bytes.data(), v.size() * sizeof(SceneVertex));
      for (int k = 0; k < count; ++k) {
        const SceneVertex* tri = &v[3 * k];
        const Vec3 e1 = Vec3Subtract(tri[1].position, tri[0].position),
                   e2 = Vec3Subtract(tri[2].position, tri[0].position);
        const Vec3 n = Vec3Cross(e1, e2);
        const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // Faces steeper than 60 degrees whose dominant horizontal axis is x on the plateau's
        // escarpment and at the fall (east of x = 0), laid along the grid's columns. (The west
        // border hills keep the regular spacing the river's gorge is laid out on.)
        if (len < 1e-9 || std::fabs(n.y) / len > 0.5 || std::fabs(n.x) < std::fabs(n.z) ||
            tri[0].position.x < 0)
          continue;
        TexelSpan span;
        if (!SpanOf(tri, span)) continue;
        ++steep;
        worst = std::max(worst, std::max(span.u, span.v) / level);
        worstAnisotropy = std::max(worstAnisotropy, std::max(span.u / span.v, span.v / span.u));
      }
    }
  EXPECT_GT(steep, 10) << "the valley has cliffs";
  EXPECT_LE(worst, bound);
  EXPECT_LE(worstAnisotropy, bound);
}

TEST_F(TerrainFileTest, BirdsSingInTheTreesAboveTheGround) {
  Terrain t;
  LoadGeneratedTerrain(t);
  const double birds[3][3] = {{-5.29, 3.5, -74.21}, {-29.89, 9.0, 58.39}, {-48.45, 6.15, -50.41}};
  for (const auto& b : birds) {
    double y;
    ASSERT_TRUE(MeshHeight(t, b[0], b[2], y));
    EXPECT_LT(y, b[1] - 2.0) << "bird at " << b[0] << ", " << b[2];
  }
}

}  // namespace
