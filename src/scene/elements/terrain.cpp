// The terrain loads, draws and answers nothing until the terrain element is built.
#include "scene/elements/terrain.h"

#include <cstdlib>

Terrain::Terrain()
    : columns(0), rows(0), sizeX(0), sizeZ(0), stepX(0), stepZ(0), tilingPeriod(3), cells(nullptr),
      layerCount(0), layers() {}

Terrain::~Terrain() { std::free(cells); }

void Terrain::LoadTerrain(IDirect3DDevice8*, const char*, const uint8_t*, uint32_t) {}
void Terrain::LoadTerrainTextures() {}
void Terrain::RenderTerrain(IDirect3DDevice8*) {}
bool Terrain::TerrainHeightAt(float, float*, float, int) const { return false; }
