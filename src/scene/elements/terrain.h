#pragma once
// The ground: a grid of cells with opaque and blended texture layers, and its height query.

#include <cstdint>
#include <vector>

#include "gfx/texture_store.h"
#include "math/vector_types.h"
#include "math/vertex_types.h"
#include "platform/d3d8/d3d8.h"

struct SceneContext;

constexpr int kMaxTerrainLayers = 50;

struct TerrainCell {
  int32_t textureSlot;
  float x, y, z;
  uint8_t brightness;
};

struct TerrainLayer {
  char name[128];
  TextureRecord texture;
  int32_t solidCount;
  int32_t blendCount;
  IDirect3DVertexBuffer8* solidVertices = nullptr;  // triangles drawn opaque
  IDirect3DVertexBuffer8* blendVertices = nullptr;  // triangles drawn blended
};

class Terrain {
 public:
  Terrain();
  ~Terrain();
  Terrain(const Terrain&) = delete;
  Terrain& operator=(const Terrain&) = delete;

  // Parses the "Land.eld" image; the caller frees the buffer afterwards.
  void LoadTerrain(IDirect3DDevice8* device, const char* name, const uint8_t* buffer,
                   uint32_t length);
  void LoadTerrainTextures(TextureStore& textures);
  void RenderTerrain(IDirect3DDevice8* device, const SceneContext& scene);
  // Ground height below (x, z), raised by a small amount per grass layer. False off the ground.
  bool TerrainHeightAt(float x, float* y, float z, int layer) const;

  void BuildTerrainMesh(IDirect3DDevice8* device);

  int32_t columns;
  int32_t rows;
  float sizeX;
  float sizeZ;
  float stepX;
  float stepZ;
  int32_t tilingPeriod;  // cells per texture repeat
  TerrainCell* cells;    // rows x columns, row-major; null until loaded
  int32_t layerCount;
  TerrainLayer layers[kMaxTerrainLayers];

 private:
  Vec3 CellPosition(int c, int r) const;
  Vec3 VertexNormal(int c, int r) const;
  SceneVertex MeshVertex(int c, int r, int c0, int r0, uint32_t alpha) const;
  static int32_t WriteTriangles(IDirect3DVertexBuffer8* buffer,
                                const std::vector<SceneVertex>& vertices);
};
