#pragma once
// The grass: blades scattered over the terrain around the patches of "Data/grass.egr", waving in
// the grass shader.

#include <cstdint>
#include <utility>
#include <vector>

#include "gfx/texture_store.h"
#include "math/vector_types.h"
#include "platform/d3d8/d3d8.h"

class Terrain;
struct SceneContext;

constexpr int kMaxGrassPatches = 150;

struct GrassPatch {
  float x, y, z;
  int32_t count;  // blades before the density factor
};

struct GrassPatchTable {
  int32_t count;
  GrassPatch patches[kMaxGrassPatches];
};

// One of the 16 cells the blades are sorted into, in the order they were created.
// A cell owns its buffer and releases it when it goes.
struct GrassCell {
  Vec3 min;                                  // y: the lowest blade base, never above 0
  Vec3 max;                                  // y: the highest blade base, never below 0
  std::vector<Vec3> blades;                  // base point of every blade
  IDirect3DVertexBuffer8* buffer = nullptr;  // 12 vertices per blade; only with blades

  GrassCell() = default;
  GrassCell(const GrassCell&) = delete;
  GrassCell& operator=(const GrassCell&) = delete;
  GrassCell(GrassCell&& other) noexcept
      : min(other.min), max(other.max), blades(std::move(other.blades)), buffer(other.buffer) {
    other.buffer = nullptr;
  }
  GrassCell& operator=(GrassCell&&) = delete;
  ~GrassCell() {
    if (buffer) buffer->Release();
  }
};

class Grass {
 public:
  // Parses the "grass.egr" image into the patch table; the caller frees the buffer afterwards.
  void LoadGrassPatches(IDirect3DDevice8* device, const char* name, const uint8_t* buffer,
                        uint32_t length);
  // Builds the cells, their buffers and the shader over `terrain`; runs with or without patches.
  void BuildGrass(IDirect3DDevice8* device, const Terrain& terrain, bool moreGrass);
  // Waves the blades in the scene's wind; a cell outside its view frustum is not drawn.
  void DrawGrass(IDirect3DDevice8* device, const SceneContext& scene);

  GrassPatchTable patchTable{};
  std::vector<GrassCell> cells;
  TextureRecord texture{};
  DWORD shader = 0;  // 0 until created
};
