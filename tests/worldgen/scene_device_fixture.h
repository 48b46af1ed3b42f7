#pragma once
// The trace scene device with its fake os host serving the built packs as resources 452 and
// 453: enough for the program's loaders to take the generated files as they would at run time.

#include <gtest/gtest.h>

#include <cmath>

#include "scene/elements/terrain.h"
#include "support/trace_scene_device.h"
#include "world_pack_fixture.h"

class SceneDeviceTest : public TraceSceneDeviceTest {
 protected:
  void SetUp() override {
    TraceSceneDeviceTest::SetUp();
    host_.AddResource("MEDIADATA", 452, worldtest::Pack(452).bytes.data(),
                      worldtest::Pack(452).bytes.size());
    host_.AddResource("MEDIADATA", 453, worldtest::Pack(453).bytes.data(),
                      worldtest::Pack(453).bytes.size());
  }

  // Loads the generated terrain into `terrain` with the program's loader.
  void LoadGeneratedTerrain(Terrain& terrain) {
    std::vector<std::uint8_t> land = worldtest::Pack(453).Extract("Data/Land.eld");
    ASSERT_FALSE(land.empty());
    terrain.LoadTerrain(device_, "Data/Land.eld", land.data(),
                        static_cast<std::uint32_t>(land.size()));
    ASSERT_NE(nullptr, terrain.cells);
  }
};

// The height of the triangle mesh the terrain draws (its checkerboard diagonals) at (x, z), from
// the loaded cells; false outside the grid.
inline bool MeshHeight(const Terrain& t, double x, double z, double& y) {
  for (int r = 0; r + 1 < t.rows; ++r)
    for (int c = 0; c + 1 < t.columns; ++c) {
      auto at = [&](int cc, int rr) { return t.cells[rr * t.columns + cc]; };
      const TerrainCell& a = at(c, r);
      const TerrainCell& d = at(c + 1, r + 1);
      if (x < std::min(a.x, at(c, r + 1).x) - 0.01 || x > std::max(at(c + 1, r).x, d.x) + 0.01)
        continue;
      if (z > a.z + 0.01 || z < d.z - 0.01) continue;
      int tri[2][3][2];
      if ((c + r) % 2 == 1) {
        int v[2][3][2] = {{{c, r + 1}, {c, r}, {c + 1, r}},
                          {{c, r + 1}, {c + 1, r}, {c + 1, r + 1}}};
        std::memcpy(tri, v, sizeof tri);
      } else {
        int v[2][3][2] = {{{c, r}, {c + 1, r}, {c + 1, r + 1}},
                          {{c, r + 1}, {c, r}, {c + 1, r + 1}}};
        std::memcpy(tri, v, sizeof tri);
      }
      for (auto& k : tri) {
        const TerrainCell &p = at(k[0][0], k[0][1]), &q = at(k[1][0], k[1][1]),
                          &s = at(k[2][0], k[2][1]);
        double det = (q.z - s.z) * (p.x - s.x) + (s.x - q.x) * (p.z - s.z);
        if (std::fabs(det) < 1e-9) continue;
        double l1 = ((q.z - s.z) * (x - s.x) + (s.x - q.x) * (z - s.z)) / det;
        double l2 = ((s.z - p.z) * (x - s.x) + (p.x - s.x) * (z - s.z)) / det;
        double l3 = 1 - l1 - l2;
        if (l1 >= -1e-6 && l2 >= -1e-6 && l3 >= -1e-6) {
          y = l1 * p.y + l2 * q.y + l3 * s.y;
          return true;
        }
      }
    }
  return false;
}
