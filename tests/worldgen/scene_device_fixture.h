#pragma once
// A trace device with the buffer pool and texture store attached, and a fake os host serving
// the built packs as resources 452 and 453: enough for the program's loaders to take the
// generated files as they would at run time.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gfx/texture_store.h"
#include "platform/d3d8/trace/trace_device.h"
#include "platform/d3d8/trace/trace_direct3d.h"
#include "platform/os/fake/fake_os_host.h"
#include "scene/buffer_pool.h"
#include "scene/elements/terrain.h"
#include "world_pack_fixture.h"

class SceneDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOsHost(&host_);
    host_.AddResource("MEDIADATA", 452, worldtest::Pack(452).bytes.data(), worldtest::Pack(452).bytes.size());
    host_.AddResource("MEDIADATA", 453, worldtest::Pack(453).bytes.data(), worldtest::Pack(453).bytes.size());
    context_ = std::make_shared<TraceContext>();
    d3d_ = new TraceDirect3D(context_);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = 640;
    parameters.BackBufferHeight = 480;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice8* created = nullptr;
    ASSERT_EQ(D3D_OK, d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x40, &parameters, &created));
    device_ = static_cast<TraceDevice*>(created);
    g_bufferPool.Reset();
    g_bufferPool.AttachDevice(device_);
    g_textureStore.Reset();
  }

  void TearDown() override {
    g_bufferPool.Reset();
    g_textureStore.Reset();
    SetOsHost(nullptr);
  }

  // Loads the generated terrain into `terrain` with the program's loader.
  void LoadGeneratedTerrain(Terrain& terrain) {
    std::vector<std::uint8_t> land = worldtest::Pack(453).Extract("Data/Land.eld");
    ASSERT_FALSE(land.empty());
    terrain.LoadTerrain(device_, "Data/Land.eld", land.data(), static_cast<std::uint32_t>(land.size()));
    ASSERT_NE(nullptr, terrain.cells);
  }

  FakeOsHost host_;
  std::shared_ptr<TraceContext> context_;
  TraceDirect3D* d3d_ = nullptr;
  TraceDevice* device_ = nullptr;
};

// The height of the triangle mesh the terrain draws (its checkerboard diagonals) at (x, z), from
// the loaded cells; false outside the grid.
inline bool MeshHeight(const Terrain& t, double x, double z, double& y) {
  for (int r = 0; r + 1 < t.rows; ++r)
    for (int c = 0; c + 1 < t.columns; ++c) {
      auto at = [&](int cc, int rr) { return t.cells[rr * t.columns + cc]; };
      const TerrainCell& a = at(c, r);
      const TerrainCell& d = at(c + 1, r + 1);
      if (x < std::min(a.x, at(c, r + 1).x) - 0.01 || x > std::max(at(c + 1, r).x, d.x) + 0.01) continue;
      if (z > a.z + 0.01 || z < d.z - 0.01) continue;
      int tri[2][3][2];
      if ((c + r) % 2 == 1) {
        int v[2][3][2] = {{{c, r + 1}, {c, r}, {c + 1, r}}, {{c, r + 1}, {c + 1, r}, {c + 1, r + 1}}};
        std::memcpy(tri, v, sizeof tri);
      } else {
        int v[2][3][2] = {{{c, r}, {c + 1, r}, {c + 1, r + 1}}, {{c, r + 1}, {c, r}, {c + 1, r + 1}}};
        std::memcpy(tri, v, sizeof tri);
      }
      for (auto& k : tri) {
        const TerrainCell &p = at(k[0][0], k[0][1]), &q = at(k[1][0], k[1][1]), &s = at(k[2][0], k[2][1]);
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
