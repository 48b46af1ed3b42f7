#pragma once
// The trace device most device-level tests start from: a 640 x 480 X8R8G8B8 back buffer,
// made for each test and released after it, with nothing of the device left alive.

#include <gtest/gtest.h>

#include "platform/d3d8/trace/trace_environment.h"
#include "support/device_setup.h"

class TraceDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    d3d_ = trace_.CreateDirect3D();
    D3DPRESENT_PARAMETERS p = TestPresentParameters(false, TRUE);
    ASSERT_EQ(CreateHalDevice(d3d_, p, &device_), S_OK);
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
