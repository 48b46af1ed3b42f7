/*
 * Takes a picture out of the media pack, turns it into a texture and presents it over the whole
 * viewport. PrefetchLoadingPicture can run earlier without a device; DrawLoadingScreen then
 * creates the quad, loads the texture, draws and releases it. The quad outlives the picture, as
 * its handle stays with the caller.
 */
#include "gfx/loading_screen.h"

#include <cstdlib>

#include "gfx/buffer_pool.h"
#include "log/event_log.h"
#include "math/vertex_types.h"
#include "media/media_pack.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/texture_prefetch.h"

namespace {

// The screen quad the overlay reuses: z and rhw stay as written here.
void CreateScreenQuad(BufferPool& buffers, std::int32_t& handle) {
  // With -1, CreateVB takes a new slot instead of replacing the buffer of an old handle.
  handle = -1;
  buffers.CreateVB(handle, kScreenVertexFormat, 4);
  auto* vertices = static_cast<ScreenVertex*>(buffers.LockVB(handle));
  if (vertices == nullptr) return;
  // Texture corners in strip order: bottom left, top left, bottom right, top right, with v growing
  // downwards.
  const float uv[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
  for (int i = 0; i < 4; ++i) {
    vertices[i] = ScreenVertex{};
    vertices[i].z = 0.99f;
    vertices[i].rhw = 0.5f;
    vertices[i].color = 0xFFFFFFFFu;
    vertices[i].u = uv[i][0];
    vertices[i].v = uv[i][1];
  }
  buffers.UnlockVB(handle);
}

// The picture's file, malloc'd; null when the pack does not hold it.
std::uint8_t* ExtractPicture(std::uint32_t* length) {
  MediaPack pack{};
  LoadMediaPack(&pack, kMediaPackInterface);
  std::uint8_t* buffer = nullptr;
  if (PackExtract(&buffer, length, kLoadingPictureName, &pack, kMediaPackPassword) != 1)
    return nullptr;
  return buffer;
}

IDirect3DTexture8* LoadPicture(IDirect3DDevice8* device) {
  std::uint32_t length = 0;
  std::uint8_t* buffer = ExtractPicture(&length);
  if (buffer == nullptr) return nullptr;
  IDirect3DTexture8* picture = nullptr;
  // The first attempt leaves size and format to the file; if it fails, a 128 x 128 picture in
  // 16-bit colour is tried. Null comes back only when both fail.
  if (FAILED(D3DXCreateTextureFromFileInMemoryEx(device, buffer, length, 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                 D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                 nullptr, nullptr, &picture))) {
    picture = nullptr;
    if (FAILED(D3DXCreateTextureFromFileInMemoryEx(
            device, buffer, length, kLoadingPictureFallbackSize, kLoadingPictureFallbackSize, 0, 0,
            D3DFMT_R5G6B5, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
            &picture))) {
      picture = nullptr;
    }
  }
  std::free(buffer);
  return picture;
}

}  // namespace

void PrefetchLoadingPicture() {
  std::uint32_t length = 0;
  std::uint8_t* buffer = ExtractPicture(&length);
  if (buffer == nullptr) return;
  // Taken by LoadPicture's first creation, whose arguments it matches; a run that never draws
  // the picture leaves it to the prefetch's own end.
  D3DXPrefetchTextureFromFileInMemory(buffer, length, D3DFMT_UNKNOWN);
  std::free(buffer);
}

int DrawLoadingScreen(IDirect3DDevice8* device, BufferPool& buffers, std::int32_t& screenQuad,
                      int& framePhase, CEventLog& log) {
  // Without a device nothing is created and the caller's handle is left as it was.
  if (device == nullptr) return 0;
  std::int32_t& quad = screenQuad;
  CreateScreenQuad(buffers, quad);

  IDirect3DTexture8* picture = LoadPicture(device);
  log.Line("Load Loading Texture complete.");

  for (int frame = 0; frame < 2; ++frame) {
    // Only depth is cleared; the quad spans the full viewport and covers the old colours.
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    buffers.WriteScreenQuad(quad, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
    buffers.BindVB(0, quad);
    // A picture that failed to load is null here: the stage is left without a texture and both
    // frames are still presented.
    device->SetTexture(0, picture);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->EndScene();
    // Two flips bring the phase back to its starting value, for example 0, 1, 0.
    framePhase = 1 - framePhase;
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  log.Line("Draw Loading Screen complete.");

  // Released only after the loop, since both frames bind it.
  if (picture != nullptr) picture->Release();
  log.Line("Unload Loading Data complete.");
  log.Line("");
  return 0;
}
