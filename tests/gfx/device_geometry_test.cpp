// The two geometry routines that touch the device: the frustum from its transforms and the
// screen quad written into a vertex buffer, both against the trace device.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/device_frustum.h"
#include "gfx/screen_quad.h"
#include "math/vertex_types.h"
#include "platform/d3d8/trace/trace_environment.h"
#include "support/trace_device_fixture.h"

namespace {

using DeviceGeometry = TraceDeviceTest;

}  // namespace

TEST_F(DeviceGeometry, FrustumComesFromViewTimesProjection) {
  // View: the camera moved to x = 100 (translation -100). Projection: x scaled by 0.5.
  D3DMATRIX view{}, projection{};
  for (int i = 0; i < 4; ++i) view.m[i][i] = projection.m[i][i] = 1.0f;
  view._41 = -100;
  projection._11 = 0.5f;
  ASSERT_EQ(device_->SetTransform(D3DTS_VIEW, &view), S_OK);
  ASSERT_EQ(device_->SetTransform(D3DTS_PROJECTION, &projection), S_OK);
  Vec4 planes[6];
  ExtractFrustumPlanes(device_, planes);
  // Clip x = 0.5 (x - 100), w = 1: inside while 98 <= x <= 102. Left plane c3 - c0 rejects
  // x > 102, right plane c3 + c0 rejects x < 98.
  auto side = [](const Vec4& p, float x) { return p.x * x + p.w; };
  EXPECT_GE(side(planes[0], 101.9f), 0);
  EXPECT_LT(side(planes[0], 102.1f), 0);
  EXPECT_GE(side(planes[1], 98.1f), 0);
  EXPECT_LT(side(planes[1], 97.9f), 0);
  EXPECT_FLOAT_EQ(planes[0].x, -0.5f);
  EXPECT_FLOAT_EQ(planes[0].w, 51.0f);
}

TEST_F(DeviceGeometry, ScreenQuadPlacesCornersInViewportPixels) {
  IDirect3DVertexBuffer8* buffer = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, kScreenVertexFormat,
                                        D3DPOOL_MANAGED, &buffer),
            S_OK);
  // The owner's z and rhw must survive.
  BYTE* data = nullptr;
  ASSERT_EQ(buffer->Lock(0, 112, &data, 0), S_OK);
  ScreenVertex seed[4];
  for (auto& v : seed) {
    v.z = 0.25f;
    v.rhw = 0.5f;
  }
  std::memcpy(data, seed, sizeof seed);
  buffer->Unlock();

  const D3DVIEWPORT8 viewport{10, 20, 200, 100, 0, 1};
  ASSERT_EQ(FillScreenQuad(viewport, buffer, 0.1f, 0.5f, 0.25f, 0.5f, 0xFF112233, 0, 0.1f, 1, 0.9f),
            S_OK);
  ASSERT_EQ(buffer->Lock(0, 112, &data, 0), S_OK);
  ScreenVertex v[4];
  std::memcpy(v, data, sizeof v);
  buffer->Unlock();
  // left = 200*0.1 + 10 = 30, right = 200*0.35 + 10 = 80, top = 100*0.5 + 20 = 70,
  // bottom = 100*1.0 + 20 = 120.
  const float want[4][4] = {
      {30, 120, 0, 0.9f}, {30, 70, 0, 0.1f}, {80, 120, 1, 0.9f}, {80, 70, 1, 0.1f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, want[i][1]) << i;
    EXPECT_FLOAT_EQ(v[i].u, want[i][2]) << i;
    EXPECT_FLOAT_EQ(v[i].v, want[i][3]) << i;
    EXPECT_EQ(v[i].color, 0xFF112233u) << i;
    EXPECT_EQ(v[i].z, 0.25f) << i;
    EXPECT_EQ(v[i].rhw, 0.5f) << i;
  }
  // A buffer that will not lock.
  trace_.Config().failWhen = [](const TraceCall& call) {
    return call.name.find("Lock") != std::string::npos ? D3DERR_INVALIDCALL : S_OK;
  };
  EXPECT_EQ(FillScreenQuad(viewport, buffer, 0, 0, 1, 1, 0, 0, 0, 1, 1), E_FAIL);
  trace_.Config().failWhen = nullptr;
  buffer->Release();
}
