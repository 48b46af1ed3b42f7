// The generated terrain, loaded by the program's terrain loader.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
      if (r + 1 < t.rows) EXPECT_GT(a.z, t.cells[(r + 1) * t.columns + c].z);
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
    EXPECT_FALSE(worldtest::Pack(453).Extract(std::string("Texture\\Terra\\") + t.layers[s].name).empty())
        << t.layers[s].name;
  std::vector<int> used(t.layerCount, 0);
  for (int i = 0; i < t.columns * t.rows; ++i) {
    ASSERT_GE(t.cells[i].textureSlot, 1);
    ASSERT_LT(t.cells[i].textureSlot, t.layerCount);
    used[t.cells[i].textureSlot]++;
  }
  for (int s = 1; s < t.layerCount; ++s) EXPECT_GT(used[s], 0) << t.layers[s].name << " is never used";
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
