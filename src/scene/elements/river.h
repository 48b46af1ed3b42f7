#pragma once
// The river: water strips built along their curves, flowing in the river shader.

#include <cstdint>

#include "gfx/texture_store.h"
#include "platform/d3d8/d3d8.h"

class BufferPool;
struct SceneContext;

constexpr int kMaxRiverStrips = 25;
constexpr int kMaxRiverControlPoints = 150;

struct RiverControlPoint {
  float x, y, z, halfWidth;
};

struct RiverStrip {
  int32_t vertexBuffer;  // BufferPool handle; -1 until built
  bool closed;
  uint16_t controlPointCount;
  RiverControlPoint controlPoints[kMaxRiverControlPoints];
  int32_t sliceCount;
  float textureLength;
  int32_t segmentCount;
  TextureRecord texture;
};

class River {
 public:
  River();
  virtual ~River();

  // Parses the "Road.erd" image, the strips' textures going into `textures`; the caller frees
  // the buffer afterwards.
  virtual void LoadRiver(IDirect3DDevice8* device, TextureStore& textures, const char* fileName,
                         const uint8_t* buffer, uint32_t length);
  virtual void CreateRiverShader(IDirect3DDevice8* device);
  virtual void UpdateRiver(BufferPool& buffers, int unused);
  virtual void DrawRiver(IDirect3DDevice8* device, const SceneContext& scene);

  // Samples strip's curve into its vertex buffer in `buffers` (re-created on every build).
  void BuildStripMesh(BufferPool& buffers, RiverStrip& strip);

  int32_t rebuildCountdown;
  int32_t slicesPerSegment;
  int32_t stripCount;
  RiverStrip strips[kMaxRiverStrips];
  DWORD shader;  // the river vertex shader; 0 until created
};
