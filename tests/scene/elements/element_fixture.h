#pragma once
// The trace scene device inside a scene, and a scene pack (453) built by the test: what every
// element test starts from.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/buffer_pool.h"
#include "gfx/texture_store.h"
#include "math/vertex_types.h"
#include "platform/d3d8/trace/trace_device.h"
#include "platform/d3d8/trace/trace_direct3d.h"
#include "platform/d3d8/trace/trace_resources.h"
#include "platform/d3dx8/shader_assembler.h"
#include "scene/scene_context.h"
#include "scene/scene_test_pack.h"
#include "support/trace_scene_device.h"

class ElementTest : public TraceSceneDeviceTest {
 protected:
  void SetUp() override {
    TraceSceneDeviceTest::SetUp();
    device_->BeginScene();
  }

  void TearDown() override {
    device_->EndScene();
    TraceSceneDeviceTest::TearDown();
  }

  // Serves `files` as the scene pack for the rest of the test.
  void UsePack(ScenePackBuilder builder) {
    pack_ = builder.Build();
    host_.AddResource("MEDIADATA", 453, pack_.data(), pack_.size());
  }

  TraceLog& Log() { return context_->log; }

  // A vertex shader with `declaration` that only passes the position through: enough for a
  // draw that needs some shader bound.
  DWORD MakeShader(const DWORD* declaration) {
    const char* source = "vs.1.1\nmov oPos, v0\n";
    std::vector<std::uint32_t> tokens;
    std::string error;
    EXPECT_EQ(S_OK, Vs11Assemble(source, std::strlen(source), tokens, error)) << error;
    DWORD handle = 0;
    EXPECT_EQ(D3D_OK, device_->CreateVertexShader(
                          declaration, reinterpret_cast<const DWORD*>(tokens.data()), &handle, 0));
    return handle;
  }

  // The vertices of a trace vertex buffer, read as records of type T.
  template <typename T>
  static std::vector<T> Contents(IDirect3DVertexBuffer8* buffer) {
    const auto& bytes = static_cast<TraceVertexBuffer*>(buffer)->Bytes();
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
  }
  IDirect3DVertexBuffer8* PoolBuffer(int handle) const {
    return buffers_.vertexBuffers[handle].buffer;
  }

  std::vector<std::uint8_t> pack_;
  // What the elements' draws read: the fixture's pool and store, the wind at rest, no culling.
  SceneContext scene_{buffers_, textures_};
};

// Little-endian file images for the loaders.
class FileImage {
 public:
  FileImage& I32(std::int32_t v) { return Raw(&v, 4); }
  FileImage& U32(std::uint32_t v) { return Raw(&v, 4); }
  FileImage& U16(std::uint16_t v) { return Raw(&v, 2); }
  FileImage& F32(float v) { return Raw(&v, 4); }
  FileImage& Str(const std::string& s) { return Raw(s.c_str(), s.size() + 1); }
  FileImage& Raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
    return *this;
  }
  const std::uint8_t* data() const { return bytes.data(); }
  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes.size()); }
  std::vector<std::uint8_t> bytes;
};
