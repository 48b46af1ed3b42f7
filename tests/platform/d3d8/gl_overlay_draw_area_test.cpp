// The part of the back buffer a draw after the scene phase may touch, which the scaled scene is
// brought up under first: too small and the overlay blends over pixels that never received the
// scene, too large and the frame pays for blits it did not need.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gl_screen_quads.h"
#include "platform/d3d8/gl/gl_scaled_scene.h"

namespace {

using gl_screen_quads::ScreenVertex;

std::vector<ScreenVertex> Corners(float x0, float y0, float x1, float y1) {
  return {{x0, y0, 0.5f, 1, 0, 0, 0},
          {x1, y0, 0.5f, 1, 0, 0, 0},
          {x0, y1, 0.5f, 1, 0, 0, 0},
          {x1, y1, 0.5f, 1, 0, 0, 0}};
}

TEST(OverlayDrawArea, BoundsThePixelsTheDrawCanReach) {
  const D3DVIEWPORT8 viewport{10, 20, 100, 50, 0.0f, 1.0f};
  const PixelRect wholeViewport{9, 19, 111, 71};
  const std::vector<ScreenVertex> inside = Corners(30.0f, 30.5f, 40.25f, 45.0f);
  const std::vector<ScreenVertex> across = Corners(-50.0f, 25.0f, 60.0f, 500.0f);
  std::vector<ScreenVertex> unbounded = inside;
  unbounded[2].x = NAN;
  struct Case {
    const char* what;
    bool pretransformed;
    D3DPRIMITIVETYPE type;
    const std::vector<ScreenVertex>* vertices;
    UINT stride;
    PixelRect expected;
  };
  const Case cases[] = {
      // A pixel each side of the positions, the right and bottom edges one more for the pixel
      // a position at a centre covers.
      {"a screen-space quad",
       true,
       D3DPT_TRIANGLESTRIP,
       &inside,
       sizeof(ScreenVertex),
       {29, 29, 43, 47}},
      {"positions past the viewport",
       true,
       D3DPT_TRIANGLESTRIP,
       &across,
       sizeof(ScreenVertex),
       {9, 24, 62, 71}},
      {"no vertices (a clear)", true, D3DPT_TRIANGLELIST, nullptr, sizeof(ScreenVertex),
       wholeViewport},
      {"transformed vertices", false, D3DPT_TRIANGLESTRIP, &inside, sizeof(ScreenVertex),
       wholeViewport},
      {"points, whose size their positions hide", true, D3DPT_POINTLIST, &inside,
       sizeof(ScreenVertex), wholeViewport},
      {"a position that is not a number", true, D3DPT_TRIANGLESTRIP, &unbounded,
       sizeof(ScreenVertex), wholeViewport},
      {"a stride too short for a position", true, D3DPT_TRIANGLESTRIP, &inside, 4, wholeViewport},
  };
  for (const Case& c : cases) {
    const BYTE* bytes =
        c.vertices != nullptr ? reinterpret_cast<const BYTE*>(c.vertices->data()) : nullptr;
    const UINT count = c.vertices != nullptr ? static_cast<UINT>(c.vertices->size()) : 0;
    const PixelRect area =
        OverlayDrawArea(viewport, c.pretransformed, c.type, bytes, count, c.stride);
    EXPECT_EQ(area, c.expected) << c.what << ": got " << area.x0 << "," << area.y0 << " - "
                                << area.x1 << "," << area.y1;
  }
}

}  // namespace
