// The grass keeps its tables but builds and draws nothing until the grass element is built.
#include "scene/grass.h"

GrassPatchTable g_grassPatches{};
TextureRecord g_grassTexture{};
DWORD g_grassShader = 0;

void LoadGrassPatches(IDirect3DDevice8*, const char*, const uint8_t*, uint32_t) {}
void BuildGrass(IDirect3DDevice8*, const Terrain&, bool) {}
void DrawGrass(IDirect3DDevice8*) {}
