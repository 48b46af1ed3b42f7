#pragma once
// One textured rectangle of the screen overlays, written into a vertex buffer of ScreenVertex
// records.

#include <cstdint>

#include "platform/d3d8/d3d8.h"

// Writes four ScreenVertex records (a two-triangle strip) at the start of the buffer for the
// rectangle (x, y, width, height) in viewport units (0..1 across and down). (uA, vA) is the
// texture coordinate of the top-left corner, (uB, vB) of the bottom-right one. z and rhw keep
// what the buffer holds. Returns S_OK, or E_FAIL when the buffer does not lock.
HRESULT FillScreenQuad(const D3DVIEWPORT8& viewport, IDirect3DVertexBuffer8* buffer, float x,
                       float y, float width, float height, std::uint32_t color, float uA, float vA,
                       float uB, float vB);
