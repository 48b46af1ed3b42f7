// The sky box builds, loads and draws nothing until the sky-box element is built.
#include "scene/elements/sky_box.h"

SkyBox::SkyBox() : vertexBuffer(-1), setCount(0), sets() {}

void SkyBox::BuildSkyBox(IDirect3DDevice8*) {}
void SkyBox::LoadSkyBox(const char*, const uint8_t*, uint32_t) {}
void SkyBox::LoadSkyBoxTextures(IDirect3DDevice8*) {}
void SkyBox::DrawSkyBox(IDirect3DDevice8*, int) {}
