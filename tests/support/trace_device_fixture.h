#pragma once
// The trace device most device-level tests start from: a 640 x 480 X8R8G8B8 back buffer,
// made for each test and released after it, with nothing of the device left alive.

#include <gtest/gtest.h>

#include "platform/d3d8/trace/trace_environment.h"

// One 640 x 480 X8R8G8B8 back buffer, discarded on present; a 16-bit depth buffer when asked.
inline D3DPRESENT_PARAMETERS TestPresentParameters(bool depth, BOOL windowed) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 640;
  p.BackBufferHeight = 480;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = windowed;
  if (depth) {
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
  }
  return p;
}

class TraceDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    d3d_ = trace_.CreateDirect3D();
    D3DPRESENT_PARAMETERS p = TestPresentParameters(false, TRUE);
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                 &p, &device_),
              S_OK);
  }
  void TearDown() override {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    EXPECT_EQ(trace_.LiveCount(), 0u);
  }

  TraceEnvironment trace_;
  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
};
