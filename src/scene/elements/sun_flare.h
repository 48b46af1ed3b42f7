#pragma once
// The sun's glow and the lens flare drawn when the camera faces it.

#include <cstdint>

#include "gfx/texture_store.h"
#include "platform/d3d8/d3d8.h"

struct FlareElement {
    float position;  // along the line through the screen centre
    int32_t texture;
    float size;
    int32_t red, green, blue;
};

class SunFlare {
public:
    SunFlare();

    void CreateSunQuad(IDirect3DDevice8* device);
    void LoadSunTextures();
    void DrawSun(IDirect3DDevice8* device, float brightness);
    void DrawSunFlare(IDirect3DDevice8* device, float brightness);

    float azimuth;
    float elevation;
    float distance;
    int32_t quadBuffer;  // BufferPool handle; -1 until created
    TextureRecord textures[4];
    FlareElement elements[6];
    float baseSize;
    float sizeGrowth;
    float growthCone;
    float visibleCone;
    int32_t glowRed, glowGreen, glowBlue;
    float sunAngle;
};
