#pragma once
// What the scene loaders find around them when the program runs them: a trace device with a
// buffer pool and a texture store attached, and a fake os host whose scene pack is empty. Made
// once per fuzzing process; Recycle() drops what one input left behind so memory stays flat.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "gfx/buffer_pool.h"
#include "gfx/texture_store.h"
#include "platform/d3d8/trace/trace_device.h"
#include "platform/d3d8/trace/trace_direct3d.h"
#include "platform/os/fake/fake_os_host.h"
#include "support/device_setup.h"

class FuzzScene {
 public:
  static FuzzScene& Get() {
    static FuzzScene* scene = new FuzzScene();  // never destroyed: libFuzzer exits from anywhere
    return *scene;
  }

  IDirect3DDevice8* Device() { return device_; }
  FakeOsHost& Host() { return host_; }
  BufferPool& Buffers() { return buffers_; }
  TextureStore& Textures() { return textures_; }

  // Releases every pool buffer and texture and forgets the recorded calls.
  void Recycle() {
    textures_.ReleaseAllTextures();
    buffers_.Reset();
    buffers_.AttachDevice(device_);
    context_->log.Clear();
  }

 private:
  FuzzScene() {
    SetOsHost(&host_);
    context_ = std::make_shared<TraceContext>();
    d3d_ = new TraceDirect3D(context_);
    D3DPRESENT_PARAMETERS parameters = PresentParameters(320, 240, D3DFMT_D16, TRUE);
    if (FAILED(CreateHalDevice(d3d_, parameters, &device_))) std::abort();
    buffers_.AttachDevice(device_);
    textures_.InitTextureStore(d3d_, device_, parameters.BackBufferFormat, nullptr);
  }

  FakeOsHost host_;
  std::shared_ptr<TraceContext> context_;
  TraceDirect3D* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  BufferPool buffers_;
  TextureStore textures_;
};

// The input copied into a buffer of exactly its size (so the sanitizer sees any read past it),
// malloc'd because some loaders take their buffer over and free it.
inline std::uint8_t* FuzzOwnedCopy(const std::uint8_t* data, std::size_t size) {
  auto* copy = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(copy, data, size);
  return copy;
}

// Reads every byte of a block the code under test handed back, so a short or freed one shows up
// under the sanitizer.
inline void FuzzTouch(const void* bytes, std::size_t size) {
  volatile std::uint8_t sink = 0;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  for (std::size_t i = 0; i < size; ++i) sink = sink ^ p[i];
}
