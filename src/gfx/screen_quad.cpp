/*
 * Turns a rectangle in viewport fractions into the corners of a two-triangle strip, in pixels,
 * straight into a locked vertex buffer. Depth and rhw are not written, so the buffer's four
 * records must hold usable values before they are drawn.
 */
#include "gfx/screen_quad.h"

#include <cstring>

#include "math/vertex_types.h"

namespace {

// Writes x, y, colour, u and v of one record, leaving its z and rhw alone.
void WriteCorner(BYTE* record, float x, float y, std::uint32_t color, float u, float v) {
  std::memcpy(record + offsetof(ScreenVertex, x), &x, sizeof x);
  std::memcpy(record + offsetof(ScreenVertex, y), &y, sizeof y);
  std::memcpy(record + offsetof(ScreenVertex, color), &color, sizeof color);
  std::memcpy(record + offsetof(ScreenVertex, u), &u, sizeof u);
  std::memcpy(record + offsetof(ScreenVertex, v), &v, sizeof v);
}

}  // namespace

HRESULT FillScreenQuad(const D3DVIEWPORT8& viewport, IDirect3DVertexBuffer8* buffer, float x,
                       float y, float width, float height, std::uint32_t color, float uA, float vA,
                       float uB, float vB) {
  constexpr UINT kBytes = 4 * sizeof(ScreenVertex);  // 112
  BYTE* data = nullptr;
  // Locking with no flags keeps the old contents, which the untouched z and rhw rely on.
  if (buffer == nullptr || FAILED(buffer->Lock(0, kBytes, &data, 0)) || data == nullptr)
    return E_FAIL;
  const float originX = static_cast<float>(viewport.X);
  const float originY = static_cast<float>(viewport.Y);
  const float w = static_cast<float>(viewport.Width);
  const float h = static_cast<float>(viewport.Height);
  // With a viewport 640 wide at X = 0, x = 0.25 and width = 0.5 give left = 160 and right = 480.
  const float left = w * x + originX;
  const float right = w * (x + width) + originX;
  const float top = h * y + originY;
  const float bottom = h * (y + height) + originY;
  // Strip order is bottom-left, top-left, bottom-right, top-right; the middle two corners are
  // shared by both triangles.
  WriteCorner(data + 0 * sizeof(ScreenVertex), left, bottom, color, uA, vB);
  WriteCorner(data + 1 * sizeof(ScreenVertex), left, top, color, uA, vA);
  WriteCorner(data + 2 * sizeof(ScreenVertex), right, bottom, color, uB, vB);
  WriteCorner(data + 3 * sizeof(ScreenVertex), right, top, color, uB, vA);
  buffer->Unlock();
  return S_OK;
}
