// The river loads, builds and draws nothing until the river element is built.
#include "scene/elements/river.h"

DWORD g_riverShader = 0;

River::River() : rebuildCountdown(0), slicesPerSegment(0), stripCount(0), strips() {
    for (RiverStrip& strip : strips) strip.vertexBuffer = -1;
}
River::~River() = default;

void River::LoadRiver(IDirect3DDevice8*, const char*, const uint8_t*, uint32_t) {}
void River::CreateRiverShader(IDirect3DDevice8*) {}
void River::UpdateRiver(int) {}
void River::DrawRiver(IDirect3DDevice8*) {}
