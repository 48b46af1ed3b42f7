#pragma once
// The box of sky textures around the camera.

#include <cstdint>

#include "gfx/texture_store.h"
#include "platform/d3d8/d3d8.h"

class BufferPool;
struct SceneContext;

constexpr int kMaxSkyBoxSets = 8;

struct SkyBoxSet {
  TextureRecord faces[6];
};

class SkyBox {
 public:
  SkyBox();

  void BuildSkyBox(IDirect3DDevice8* device, BufferPool& buffers);
  void LoadSkyBox(const char* fileName, const uint8_t* buffer, uint32_t length);
  void LoadSkyBoxTextures(IDirect3DDevice8* device, TextureStore& textures);
  void DrawSkyBox(IDirect3DDevice8* device, const SceneContext& scene, int set);

  int32_t vertexBuffer;  // BufferPool handle of 36 SceneVertex; -1 until built
  int32_t setCount;
  SkyBoxSet sets[kMaxSkyBoxSets];
};
