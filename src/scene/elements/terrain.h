#pragma once
// The ground: a grid of cells with opaque and blended texture layers, and its height query.

#include <cstdint>

#include "gfx/texture_store.h"
#include "platform/d3d8/d3d8.h"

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
    int32_t solidBuffer;  // BufferPool handles; -1 until built
    int32_t blendCount;
    int32_t blendBuffer;
};

class Terrain {
public:
    Terrain();
    ~Terrain();
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    // Parses the "Land.eld" image; the caller frees the buffer afterwards.
    void LoadTerrain(IDirect3DDevice8* device, const char* name, const uint8_t* buffer, uint32_t length);
    void LoadTerrainTextures();
    void RenderTerrain(IDirect3DDevice8* device);
    // Ground height below (x, z), raised by a small amount per grass layer. False off the ground.
    bool TerrainHeightAt(float x, float* y, float z, int layer) const;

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
};
