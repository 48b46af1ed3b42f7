#pragma once
// A 640 x 480 trace device with a buffer pool of the test's own attached to it, a texture store
// (left uninitialised: a test that loads textures initialises it) and a fake os host installed:
// where the element and generated-world tests start.

#include <gtest/gtest.h>

#include <memory>

#include "gfx/buffer_pool.h"
#include "gfx/texture_store.h"
#include "platform/d3d8/trace/trace_device.h"
#include "platform/d3d8/trace/trace_direct3d.h"
#include "platform/os/fake/fake_os_host.h"
#include "support/trace_device_fixture.h"

class TraceSceneDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOsHost(&host_);
    context_ = std::make_shared<TraceContext>();
    d3d_ = new TraceDirect3D(context_);
    D3DPRESENT_PARAMETERS parameters = TestPresentParameters(true, FALSE);
    IDirect3DDevice8* created = nullptr;
    ASSERT_EQ(D3D_OK, CreateHalDevice(d3d_, parameters, &created));
    device_ = static_cast<TraceDevice*>(created);
    buffers_.AttachDevice(device_);
  }

  void TearDown() override {
    buffers_.Reset();
    textures_.Reset();
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    device_ = nullptr;
    d3d_ = nullptr;
    SetOsHost(nullptr);
  }

  FakeOsHost host_;
  std::shared_ptr<TraceContext> context_;
  TraceDirect3D* d3d_ = nullptr;
  TraceDevice* device_ = nullptr;
  BufferPool buffers_;
  TextureStore textures_;
};
