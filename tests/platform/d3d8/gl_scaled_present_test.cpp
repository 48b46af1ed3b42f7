// A scaled frame presented straight into the window (the scene filtered up in the present's
// blit, the back buffer filled only under what the overlay draws) shows the same pixels as
// filling the whole back buffer and copying it: for overlays in tile corners, at and over the
// edges, moving from frame to frame, cleared, drawn from a vertex buffer or transformed, at
// each scale, across a device reset.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "gl_screen_quads.h"
#include "gl_test_device.h"

namespace {

using gl_screen_quads::kScreenFvf;
using gl_screen_quads::PrepareStates;
using gl_screen_quads::ScreenVertex;

struct WorldVertex {  // FVF 0x042: position, colour
  float x, y, z;
  D3DCOLOR color;
};

void Quad(std::vector<ScreenVertex>& v, float x0, float y0, float x1, float y1, D3DCOLOR a,
          D3DCOLOR b) {
  v.insert(v.end(), {{x0, y0, 0.5f, 1, a, 0, 0},
                     {x1, y0, 0.5f, 1, b, 0, 0},
                     {x0, y1, 0.5f, 1, b, 0, 0},
                     {x1, y0, 0.5f, 1, b, 0, 0},
                     {x1, y1, 0.5f, 1, a, 0, 0},
                     {x0, y1, 0.5f, 1, b, 0, 0}});
}

void DrawUp(IDirect3DDevice8* device, const std::vector<ScreenVertex>& v) {
  device->SetVertexShader(kScreenFvf);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(),
                          sizeof(ScreenVertex));
}

// A scene with detail to filter: colour ramps and one-pixel stripes.
void DrawScene(IDirect3DDevice8* device, int frame) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
  std::vector<ScreenVertex> v;
  Quad(v, 0, 0, 150, 100, 0xFF00FF40u + 0x10u * frame, 0xFFFF2080);
  for (float x = 3; x < 150; x += 7) Quad(v, x, 0, x + 1, 100, 0xFFFFFFFF, 0xFF000000);
  for (float y = 2; y < 100; y += 5) Quad(v, 0, y, 150, y + 1, 0xFF0000FF, 0xFFFFFF00);
  DrawUp(device, v);
}

// Blends as the clock does: a dark shadow (zero, inverse source colour), then the glyph added.
void Glyph(IDirect3DDevice8* device, float x, float y, float w, float h) {
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  std::vector<ScreenVertex> v;
  Quad(v, x - 1, y - 1, x + w + 1, y + h + 1, 0xFF808080, 0xFFC0C0C0);
  DrawUp(device, v);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  v.clear();
  Quad(v, x, y, x + w, y + h, 0x80FFFFFF, 0xFF40FF40);
  DrawUp(device, v);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

using Overlay = std::function<void(GlTestDevice&, int frame)>;

// Frames of the scene and the overlay at `scale`; every presented frame's RGB.
std::vector<std::uint8_t> RunFrames(float scale, bool direct, const Overlay& overlay,
                                    bool resetMidway) {
  GlTestDevice gl(150, 100, D3DMULTISAMPLE_NONE, 0, 0, [&](GlBackendOptions& o) {
    o.renderScale = scale;
    o.directScaledPresent = direct;
  });
  if (!gl.Ok()) return {};
  std::vector<std::uint8_t> frames;
  for (int frame = 0; frame < 4; ++frame) {
    if (resetMidway && frame == 2) gl->Reset(&gl.Parameters());
    PrepareStates(gl.Get());
    gl->BeginScene();
    DrawScene(gl.Get(), frame);
    if (overlay) {
      gl->BeginScreenOverlay();
      overlay(gl, frame);
    }
    gl->EndScene();
    gl.Present();
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 150; ++x) {
        const Rgba p = gl.Pixel(x, y);
        frames.insert(frames.end(), {static_cast<std::uint8_t>(p.r), static_cast<std::uint8_t>(p.g),
                                     static_cast<std::uint8_t>(p.b)});
      }
  }
  return frames;
}

// The first pixel (frame, x, y) where two runs differ, for the failure message.
std::string FirstDifference(const std::vector<std::uint8_t>& a,
                            const std::vector<std::uint8_t>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    const std::size_t pixel = i / 3;
    return "frame " + std::to_string(pixel / 15000) + " pixel (" + std::to_string(pixel % 150) +
           ", " + std::to_string(pixel % 15000 / 150) + ")";
  }
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

TEST(GlScaledPresent, TheDirectPresentShowsWhatTheFullBackBufferWould) {
  struct Case {
    const char* name;
    Overlay overlay;
    bool reset = false;
  };
  const Case cases[] = {
      {"no overlay", nullptr},
      {"an overlay that draws nothing", [](GlTestDevice&, int) {}},
      // One-pixel quads either side of a tile edge (tiles are 64 pixels).
      {"at a tile corner",
       [](GlTestDevice& gl, int) {
         Glyph(gl.Get(), 63, 63, 1, 1);
         Glyph(gl.Get(), 64, 40, 12, 30);
       }},
      {"over the edges",
       [](GlTestDevice& gl, int) {
         Glyph(gl.Get(), -6, -4, 12, 10);
         Glyph(gl.Get(), 140, 90, 20, 20);
       }},
      {"moving each frame, as a clock's digits change",
       [](GlTestDevice& gl, int frame) {
         for (int i = 0; i <= frame; ++i)
           Glyph(gl.Get(), 10.0f + 37.0f * frame + 9.0f * i, 70, 8, 12);
       }},
      {"a clear of a rectangle",
       [](GlTestDevice& gl, int frame) {
         const D3DRECT r{70 + frame, 5, 90 + frame, 30};
         gl->Clear(1, &r, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0);
       }},
      {"from a vertex buffer",
       [](GlTestDevice& gl, int frame) {
         IDirect3DVertexBuffer8* vb = nullptr;
         ASSERT_EQ(gl->CreateVertexBuffer(4 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY, kScreenFvf,
                                          D3DPOOL_MANAGED, &vb),
                   D3D_OK);
         BYTE* data = nullptr;
         ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
         const float x = 100.0f - 20.0f * frame, y = 50.0f;
         const ScreenVertex strip[4] = {{x, y, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                        {x + 15, y, 0.5f, 1, 0xFF00FFFF, 0, 0},
                                        {x, y + 15, 0.5f, 1, 0xFFFF00FF, 0, 0},
                                        {x + 15, y + 15, 0.5f, 1, 0xFFFFFF00, 0, 0}};
         std::memcpy(data, strip, sizeof strip);
         vb->Unlock();
         gl->SetVertexShader(kScreenFvf);
         gl->SetStreamSource(0, vb, sizeof(ScreenVertex));
         gl->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
         gl->SetStreamSource(0, nullptr, 0);
         vb->Release();
       }},
      {"transformed, so anywhere in the viewport",
       [](GlTestDevice& gl, int) {
         const WorldVertex tri[3] = {{-0.9f, -0.9f, 0.5f, 0xFFFF0000},
                                     {0.9f, -0.5f, 0.5f, 0xFF00FF00},
                                     {0.0f, 0.8f, 0.5f, 0xFF0000FF}};
         gl->SetVertexShader(0x042);
         gl->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(WorldVertex));
       }},
      {"across a reset",
       [](GlTestDevice& gl, int frame) { Glyph(gl.Get(), 20.0f + frame, 20, 30, 9); }, true},
  };
  for (float scale : {0.5f, 0.625f, 0.875f}) {
    for (const Case& c : cases) {
      const std::vector<std::uint8_t> direct = RunFrames(scale, true, c.overlay, c.reset);
      const std::vector<std::uint8_t> full = RunFrames(scale, false, c.overlay, c.reset);
      if (direct.empty()) GTEST_SKIP() << "no OpenGL 3.3 core context";
      EXPECT_TRUE(direct == full) << c.name << " at scale " << scale << ": first difference at "
                                  << FirstDifference(direct, full);
    }
  }
}

// The overlay is really drawn: a glyph over the scene changes the picture where it is, and only
// there (a present that dropped the back buffer's tiles would pass the comparison above only if
// both ways lost them).
TEST(GlScaledPresent, TheOverlayShowsOverTheScaledScene) {
  const Overlay glyph = [](GlTestDevice& gl, int) { Glyph(gl.Get(), 63, 40, 20, 30); };
  const std::vector<std::uint8_t> with = RunFrames(0.5f, true, glyph, false);
  const std::vector<std::uint8_t> without = RunFrames(0.5f, true, nullptr, false);
  if (with.empty()) GTEST_SKIP() << "no OpenGL 3.3 core context";
  ASSERT_EQ(with.size(), without.size());
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 150; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * 150 + x) * 3;
      const bool same = std::memcmp(&with[i], &without[i], 3) == 0;
      const bool inside = x >= 62 && x < 84 && y >= 39 && y < 71;
      if (!inside) {
        EXPECT_TRUE(same) << x << "," << y;
      }
      if (x >= 64 && x < 82 && y >= 42 && y < 68) {
        EXPECT_FALSE(same) << x << "," << y;
      }
    }
  }
}

}  // namespace
