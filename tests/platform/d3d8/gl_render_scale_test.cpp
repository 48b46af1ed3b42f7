// The scene rendered smaller and scaled up: the picture keeps its full size, the scene drawn
// before the overlay is filtered up from the smaller target, and the overlay drawn after
// BeginScreenOverlay is sharp at full size. And the discard of fragments that cannot change
// the target: exactly the draw states where it is safe, and the same pixels with it as without.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gl_screen_quads.h"
#include "gl_test_device.h"
#include "platform/d3d8/gl/fixed_function_glsl.h"

namespace {

using gl_screen_quads::kScreenFvf;
using gl_screen_quads::PrepareStates;
using gl_screen_quads::ScreenVertex;

// One-pixel columns, alternately black and white, over [x0, x1) x [y0, y1).
std::vector<ScreenVertex> Columns(float x0, float y0, float x1, float y1) {
  std::vector<ScreenVertex> v;
  for (float x = x0; x < x1; x += 2.0f) {
    const D3DCOLOR c = 0xFFFFFFFF;
    const ScreenVertex a{x, y0, 0.5f, 1, c, 0, 0}, b{x + 1, y0, 0.5f, 1, c, 0, 0};
    const ScreenVertex d{x, y1, 0.5f, 1, c, 0, 0}, e{x + 1, y1, 0.5f, 1, c, 0, 0};
    v.insert(v.end(), {a, b, d, b, e, d});
  }
  return v;
}

void Draw(IDirect3DDevice8* device, const std::vector<ScreenVertex>& v) {
  device->SetVertexShader(kScreenFvf);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(),
                          sizeof(ScreenVertex));
}

// Columns in the top half drawn as scene, the same in the bottom half as overlay.
void DrawColumnsFrame(GlTestDevice& gl) {
  PrepareStates(gl.Get());
  gl->BeginScene();
  gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  Draw(gl.Get(), Columns(0, 0, 64, 32));
  gl->BeginScreenOverlay();
  Draw(gl.Get(), Columns(0, 32, 64, 64));
  gl->EndScene();
  gl.Present();
}

TEST(GlRenderScale, HalfScaleFiltersTheSceneUpAndKeepsTheOverlaySharp) {
  GlTestDevice gl(64, 64, D3DMULTISAMPLE_NONE, 0, 0,
                  [](GlBackendOptions& o) { o.renderScale = 0.5f; });
  ASSERT_TRUE(gl.Ok()) << "no OpenGL 3.3 core context";
  DrawColumnsFrame(gl);
  EXPECT_EQ(GlLastRenderScale(), 0.5f);
  ASSERT_EQ(gl.FrameWidth(), 64u);
  ASSERT_EQ(gl.FrameHeight(), 64u);
  // The overlay half: every column exactly as drawn.
  for (int x = 0; x < 64; ++x) {
    const int expected = x % 2 == 0 ? 255 : 0;
    EXPECT_EQ(gl.Pixel(x, 48).g, expected) << "overlay column " << x;
  }
  // The scene half was rendered 32 pixels across, where one-pixel columns cannot exist: the
  // picture scaled up from it is not the pattern drawn.
  int matching = 0;
  for (int x = 0; x < 64; ++x) matching += gl.Pixel(x, 16).g == (x % 2 == 0 ? 255 : 0);
  EXPECT_LT(matching, 48) << "the scene half looks drawn at full size";
}

TEST(GlRenderScale, FullScaleDrawsBothHalvesSharp) {
  GlTestDevice gl(64, 64);
  ASSERT_TRUE(gl.Ok()) << "no OpenGL 3.3 core context";
  DrawColumnsFrame(gl);
  EXPECT_EQ(GlLastRenderScale(), 1.0f);
  for (int x = 0; x < 64; ++x) {
    const int expected = x % 2 == 0 ? 255 : 0;
    EXPECT_EQ(gl.Pixel(x, 16).g, expected) << "scene column " << x;
    EXPECT_EQ(gl.Pixel(x, 48).g, expected) << "overlay column " << x;
  }
}

TEST(GlRenderScale, AScaledFrameWithoutOverlayIsScaledUpAtPresent) {
  GlTestDevice gl(64, 64, D3DMULTISAMPLE_NONE, 0, 0,
                  [](GlBackendOptions& o) { o.renderScale = 0.5f; });
  ASSERT_TRUE(gl.Ok()) << "no OpenGL 3.3 core context";
  PrepareStates(gl.Get());
  gl->BeginScene();
  gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060, 1.0f, 0);
  // A clear of a rectangle lands where it would at full size, give or take the scale's pixel.
  D3DRECT rect{16, 16, 48, 48};
  gl->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  gl->EndScene();
  gl.Present();
  EXPECT_EQ(gl.Pixel(32, 32).r, 255);
  EXPECT_EQ(gl.Pixel(4, 4).r, 0x20);
  EXPECT_EQ(gl.Pixel(60, 60).b, 0x60);
}

TEST(NoOpAtZeroAlpha, OnlyWhereAnAlphaOfZeroLeavesEveryTargetAlone) {
  struct Case {
    bool blend;
    DWORD source, dest;
    bool depthWrite, stencil;
    bool expected;
  };
  const Case cases[] = {
      {true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, false, true},    // the spray
      {true, D3DBLEND_SRCALPHA, D3DBLEND_ONE, false, false, true},            // additive layers
      {true, D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, false, false, true},       // (dest implied)
      {false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, false, false},  // no blending
      {true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true, false, false},    // writes depth
      {true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, true, false},    // stencil in use
      {true, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, false, false, false},        // adds its colour
      {true, D3DBLEND_SRCALPHA, D3DBLEND_ZERO, false, false, false},          // clears the target
      {true, D3DBLEND_SRCALPHA, D3DBLEND_SRCCOLOR, false, false, false},
      {true, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, false, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NoOpAtZeroAlpha(c.blend, c.source, c.dest, c.depthWrite, c.stencil), c.expected)
        << c.blend << " " << c.source << " " << c.dest << " " << c.depthWrite << " " << c.stencil;
  FragmentKey key;
  key.colorOp[0] = D3DTOP_DISABLE;
  EXPECT_EQ(FragmentGlsl(key).find("discard"), std::string::npos);
  key.discardZeroAlpha = 1;
  EXPECT_NE(FragmentGlsl(key).find("discard"), std::string::npos);
}

// Fragments of alpha 0, small alphas and opaque ones over a patterned target, blended both
// ways the scene blends, with and without a depth test: the same bytes with the discard.
std::vector<std::uint8_t> BlendedPattern(bool discard) {
  GlTestDevice gl(64, 64, D3DMULTISAMPLE_NONE, 0, 0,
                  [discard](GlBackendOptions& o) { o.discardNoOpFragments = discard; });
  if (!gl.Ok()) return {};
  PrepareStates(gl.Get());
  gl->BeginScene();
  gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0);
  Draw(gl.Get(), Columns(0, 0, 64, 64));
  gl->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  gl->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  const DWORD dests[] = {D3DBLEND_INVSRCALPHA, D3DBLEND_ONE};
  for (int pass = 0; pass < 4; ++pass) {
    gl->SetRenderState(D3DRS_ZENABLE, pass >= 2 ? TRUE : FALSE);
    gl->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    gl->SetRenderState(D3DRS_DESTBLEND, dests[pass % 2]);
    std::vector<ScreenVertex> v;
    for (int i = 0; i < 16; ++i) {
      const DWORD alpha = i % 4 == 0 ? 0 : i % 4 == 1 ? 1 : i % 4 == 2 ? 128 : 255;
      const D3DCOLOR c = (alpha << 24) | (0x10u * i << 16) | 0x00F000 | (0xF0u - 0x0Fu * i);
      const float x = static_cast<float>((i % 4) * 16 + pass * 2),
                  y = static_cast<float>((i / 4) * 16);
      // A colour ramp inside each quad: interpolated alpha reaches 0 only at some corners.
      const D3DCOLOR clear = c & 0x00FFFFFF;
      v.insert(v.end(), {{x, y, 0.5f, 1, c, 0, 0},
                         {x + 14, y, 0.5f, 1, clear, 0, 0},
                         {x, y + 14, 0.5f, 1, c, 0, 0}});
    }
    Draw(gl.Get(), v);
  }
  gl->EndScene();
  gl.Present();
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const Rgba p = gl.Pixel(x, y);
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p.r), static_cast<std::uint8_t>(p.g),
                               static_cast<std::uint8_t>(p.b)});
    }
  return rgba;
}

TEST(NoOpAtZeroAlpha, TheDiscardLeavesEveryPixelAsBlendingWould) {
  const std::vector<std::uint8_t> with = BlendedPattern(true);
  const std::vector<std::uint8_t> without = BlendedPattern(false);
  if (with.empty()) GTEST_SKIP() << "no OpenGL 3.3 core context";
  ASSERT_EQ(with.size(), without.size());
  EXPECT_TRUE(with == without);
}

}  // namespace
