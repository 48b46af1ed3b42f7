/*
 * Draws small scenes through a Direct3D 8 device that runs on OpenGL and compares the presented
 * pixels with values worked out from the fixed-function rules. A typical test sets render and
 * stage states, clears and opens a scene, draws quads from a short-lived vertex buffer, ends and
 * presents, and only then reads pixels. Fixture tests start from a shared baseline of states on a
 * device of their own; the others build their device themselves because they vary its size,
 * samples, options or lifetime. Within a test, states persist from one draw or loop case to the
 * next, so each case sets just what it varies. Some tests draw nothing and check queries, device
 * loss or reference lifetimes instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gl_test_device.h"
#include "platform/d3d8/device_state_defaults.h"

namespace {

// The member order is the vertex layout the FVF code describes: 0x004 for a position with rhw,
// 0x040 for a diffuse colour and 0x100 for one texture coordinate set. Such positions are already
// in pixels and skip the transforms and lighting. The struct is also the stream stride, so a new
// member needs a new code.
struct ScreenVertex {  // FVF 0x144
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};

// The code is 0x002 for an untransformed position, 0x010 for a normal, 0x040 for diffuse and 0x100
// for one coordinate set. The normal has to sit between position and colour, because an FVF fixes
// the order of its elements.
struct LitVertex {  // FVF 0x152
  float x, y, z, nx, ny, nz;
  D3DCOLOR color;
  float u, v;
};

// Copies the vertices into a new managed buffer and hands the caller the reference, to be given
// back with Release. V must match fvf member for member, since the bytes are copied as they are.
template <typename V>
IDirect3DVertexBuffer8* Buffer(IDirect3DDevice8* device, const std::vector<V>& vertices,
                               DWORD fvf) {
  IDirect3DVertexBuffer8* vb = nullptr;
  const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(V));
  EXPECT_EQ(device->CreateVertexBuffer(bytes, 0, fvf, D3DPOOL_MANAGED, &vb), D3D_OK);
  BYTE* data = nullptr;
  // Offset 0 with size 0 locks the whole buffer.
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, vertices.data(), bytes);
  vb->Unlock();
  return vb;
}

// A pre-transformed quad as a strip covering [x0, x1) x [y0, y1) in pixels.
std::vector<ScreenVertex> Quad(float x0, float y0, float x1, float y1, D3DCOLOR c, float u0 = 0,
                               float v0 = 0, float u1 = 1, float v1 = 1) {
  // The corners run top-left, top-right, bottom-left, bottom-right, so the strip's first triangle
  // is clockwise on screen and survives the default culling. An rhw of 1 keeps colour and
  // coordinate interpolation linear across the quad.
  return {{x0, y0, 0.5f, 1, c, u0, v0},
          {x1, y0, 0.5f, 1, c, u1, v0},
          {x0, y1, 0.5f, 1, c, u0, v1},
          {x1, y1, 0.5f, 1, c, u1, v1}};
}

// Uploads, draws and releases in one call, so a test can draw many times without tracking buffers.
// It must run between BeginScene and EndScene.
void DrawScreen(IDirect3DDevice8* device, const std::vector<ScreenVertex>& v,
                D3DPRIMITIVETYPE type = D3DPT_TRIANGLESTRIP) {
  IDirect3DVertexBuffer8* vb = Buffer(device, v, 0x144);
  device->SetVertexShader(0x144);
  device->SetStreamSource(0, vb, sizeof(ScreenVertex));
  // A strip of n vertices has n - 2 triangles and anything else is counted as a list with n / 3:
  // four strip vertices give 2, three list vertices give 1. Another primitive type would need its
  // own count here.
  const UINT prims = type == D3DPT_TRIANGLESTRIP ? static_cast<UINT>(v.size()) - 2
                                                 : static_cast<UINT>(v.size()) / 3;
  EXPECT_EQ(device->DrawPrimitive(type, 0, prims), D3D_OK);
  // The stream is unbound first, so the device no longer refers to the buffer when the caller's
  // reference goes.
  device->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

// Builds a one-level texture from texels given row by row from the top, and passes ownership to
// the caller. The vector must hold at least width * height entries. A 1 x 1 texture gives the same
// colour at every coordinate, which takes filtering and addressing out of a test.
IDirect3DTexture8* SolidTexture(IDirect3DDevice8* device, const std::vector<DWORD>& texels,
                                UINT width, UINT height) {
  IDirect3DTexture8* tex = nullptr;
  EXPECT_EQ(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex),
            D3D_OK);
  D3DLOCKED_RECT rect{};
  tex->LockRect(0, &rect, nullptr, 0);
  for (UINT y = 0; y < height; ++y) {
    // Rows are placed by Pitch because the driver may pad them beyond width * 4 bytes.
    std::memcpy(static_cast<BYTE*>(rect.pBits) + y * rect.Pitch, &texels[y * width], width * 4);
  }
  tex->UnlockRect(0);
  return tex;
}

// Compares the three colour channels and leaves alpha out. Tests pass 0 where the result is exact,
// and 1 or 2 where 8-bit rounding may differ.
void ExpectNear(const Rgba& got, int r, int g, int b, int tolerance, const char* what) {
  EXPECT_NEAR(got.r, r, tolerance) << what;
  EXPECT_NEAR(got.g, g, tolerance) << what;
  EXPECT_NEAR(got.b, b, tolerance) << what;
}

// GoogleTest constructs a new fixture for each test, so every test gets its own device and no
// state leaks from one to another.
class GlDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use the device
    // without checking it again.
    ASSERT_TRUE(gl.Ok()) << "no OpenGL 3.3 core context";
    // Direct3D starts with lighting on, which would replace the vertex colours of untransformed
    // geometry with lit ones. Depth testing is off so that draw order alone decides what shows,
    // and point filtering keeps neighbouring texels from mixing.
    gl->SetRenderState(D3DRS_LIGHTING, FALSE);
    gl->SetRenderState(D3DRS_ZENABLE, FALSE);
    gl->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    gl->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  }
  void Begin(D3DCOLOR clear = 0xFF000000) {
    // Depth is cleared to 1.0, the far end, so the first draw passes a depth test when a test
    // turns one on. With no rectangles given, the clear reaches as far as the current viewport.
    gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
    gl->BeginScene();
  }
  void End() {
    gl->EndScene();
    gl.Present();
  }
  // The arrow reaches the Direct3D device itself, while the dot reaches the test helper that
  // presents and reads pixels back.
  GlTestDevice gl;
};

TEST_F(GlDeviceTest, PretransformedQuadLandsOnExactPixels) {
  Begin();
  DrawScreen(gl.Get(), Quad(10, 20, 30, 40, 0xFFFF8000));
  End();
  ASSERT_EQ(gl.FrameWidth(), 64u);
  // The quad spans [10, 30) by [20, 40), so 29 and 39 are the last covered column and row, and 30
  // and 40 the first uncovered ones. A shift of a single pixel in either direction fails one of
  // these six probes.
  ExpectNear(gl.Pixel(10, 20), 255, 128, 0, 0, "top-left pixel inside");
  ExpectNear(gl.Pixel(29, 39), 255, 128, 0, 0, "bottom-right pixel inside");
  ExpectNear(gl.Pixel(9, 25), 0, 0, 0, 0, "left of the quad");
  ExpectNear(gl.Pixel(30, 25), 0, 0, 0, 0, "right of the quad");
  ExpectNear(gl.Pixel(15, 19), 0, 0, 0, 0, "above the quad");
  ExpectNear(gl.Pixel(15, 40), 0, 0, 0, 0, "below the quad");
}

TEST_F(GlDeviceTest, ClearCoversTheViewportOnly) {
  gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  // Origin 8 and size 16 cover pixels 8 to 23 on both axes, so 7 and 24 are the nearest pixels
  // that must keep the blue of the first clear.
  D3DVIEWPORT8 vp{8, 8, 16, 16, 0, 1};
  ASSERT_EQ(gl->SetViewport(&vp), D3D_OK);
  gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  gl.Present();
  ExpectNear(gl.Pixel(8, 8), 0, 255, 0, 0, "inside the viewport");
  ExpectNear(gl.Pixel(7, 8), 0, 0, 255, 0, "outside the viewport");
  ExpectNear(gl.Pixel(24, 24), 0, 0, 255, 0, "past the viewport");
}

TEST_F(GlDeviceTest, TextureStageOperations) {
  // Texture (200, 100, 50, alpha 128); diffuse (100, 200, 250, alpha 64).
  IDirect3DTexture8* tex = SolidTexture(gl.Get(), {0x80C86432u}, 1, 1);
  const D3DCOLOR diffuse = 0x4064C8FAu;
  struct Case {
    DWORD op, arg1, arg2;
    int r, g, b;
  };
  // The MODULATE row is a * b / 255 in integers, giving 78, 78 and 49; the tolerance of 1 absorbs
  // the dropped fraction. DISABLE on stage 0 ends the cascade at once, so the plain diffuse colour
  // comes out.
  const Case cases[] = {
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 200, 100, 50},
      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 100, 200, 250},
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 200 * 100 / 255, 100 * 200 / 255,
       50 * 250 / 255},
      {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 100, 200, 250},
  };
  gl->SetTexture(0, tex);
  for (const Case& c : cases) {
    Begin();
    gl->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    gl->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    gl->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    DrawScreen(gl.Get(), Quad(0, 0, 64, 64, diffuse));
    End();
    ExpectNear(gl.Pixel(32, 32), c.r, c.g, c.b, 1, ("colour op " + std::to_string(c.op)).c_str());
  }
  // Alpha ops, seen through SRCALPHA / INVSRCALPHA blending over a white background.
  struct AlphaCase {
    DWORD op;
    int alpha;
  };
  const AlphaCase alphas[] = {
      {D3DTOP_SELECTARG1, 128}, {D3DTOP_SELECTARG2, 64}, {D3DTOP_MODULATE, 128 * 64 / 255}};
  // Colour now comes from the diffuse alone, so the quad stays black whatever the texture holds
  // and only the alpha operation can change the result.
  gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  gl->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  gl->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  gl->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  gl->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  gl->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  gl->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  for (const AlphaCase& c : alphas) {
    Begin(0xFFFFFFFF);
    gl->SetTextureStageState(0, D3DTSS_ALPHAOP, c.op);
    DrawScreen(gl.Get(), Quad(0, 0, 64, 64, 0x40000000));  // black at the diffuse alpha
    End();
    // Black over white with these factors leaves 255 * (1 - alpha / 255), which is 255 - alpha.
    // The three cases give 127, 191 and, for 128 * 64 / 255 = 32, 223.
    const int expected = 255 - c.alpha;
    ExpectNear(gl.Pixel(32, 32), expected, expected, expected, 2,
               ("alpha op " + std::to_string(c.op)).c_str());
  }
  gl->SetTexture(0, nullptr);
  tex->Release();
}

TEST_F(GlDeviceTest, SecondStageModulatesCurrentAndNullTextureIsWhite) {
  IDirect3DTexture8* tex0 = SolidTexture(gl.Get(), {0xFF808080u}, 1, 1);
  IDirect3DTexture8* tex1 = SolidTexture(gl.Get(), {0xFFFF0000u}, 1, 1);
  gl->SetTexture(0, tex0);
  gl->SetTexture(1, tex1);
  // Stage 1 is disabled by default, so giving it an operation is what adds it to the cascade after
  // stage 0.
  gl->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  gl->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  gl->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // Stage 1 reads coordinate set 1 by default, but these vertices carry only set 0.
  gl->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  Begin();
  DrawScreen(gl.Get(), Quad(0, 0, 32, 64, 0xFFFFFFFF));
  gl->SetTexture(1, nullptr);  // a stage without a texture passes CURRENT through
  DrawScreen(gl.Get(), Quad(32, 0, 64, 64, 0xFFFFFFFF));
  End();
  // Stage 0 yields 128 grey and red is (255, 0, 0), so the product keeps 128 in red and drops
  // green and blue to 0.
  ExpectNear(gl.Pixel(16, 32), 128, 0, 0, 1, "grey x red");
  ExpectNear(gl.Pixel(48, 32), 128, 128, 128, 1, "grey x white");
  gl->SetTexture(0, nullptr);
  tex0->Release();
  tex1->Release();
}

TEST_F(GlDeviceTest, AlphaTestAtItsReference) {
  // Alpha and colour both come straight from the diffuse, so the tested alpha is exactly the one
  // in the vertex.
  gl->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  gl->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  gl->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  gl->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  gl->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  // The three quads carry 47, 48 and 49, one on each side of the reference and one equal to it.
  // The equal case is the delicate one: a rounding slip when an 8-bit value becomes a fraction
  // would reject 48. Blending stays off, so a kept pixel is full white.
  gl->SetRenderState(D3DRS_ALPHAREF, 48);
  Begin();
  DrawScreen(gl.Get(), Quad(0, 0, 20, 64, D3DCOLOR_ARGB(47, 255, 255, 255)));
  DrawScreen(gl.Get(), Quad(20, 0, 40, 64, D3DCOLOR_ARGB(48, 255, 255, 255)));
  DrawScreen(gl.Get(), Quad(40, 0, 64, 64, D3DCOLOR_ARGB(49, 255, 255, 255)));
  End();
  ExpectNear(gl.Pixel(10, 32), 0, 0, 0, 0, "alpha 47 rejected");
  ExpectNear(gl.Pixel(30, 32), 255, 255, 255, 0, "alpha 48 kept");
  ExpectNear(gl.Pixel(50, 32), 255, 255, 255, 0, "alpha 49 kept");
}

TEST_F(GlDeviceTest, EveryBlendPairThePartsUse) {
  gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  gl->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  gl->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  gl->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  gl->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  const int dst[3] = {40, 120, 200};
  const int src[3] = {200, 100, 20};
  const int alpha = 96;
  const double a = alpha / 255.0;
  struct Case {
    DWORD srcBlend, destBlend;
  };
  // A pair added here may also need a branch in the factor code below, which treats any factor it
  // does not list as 0.
  const Case cases[] = {{D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
                        {D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA},
                        {D3DBLEND_ONE, D3DBLEND_ZERO}};
  for (const Case& c : cases) {
    Begin(D3DCOLOR_ARGB(255, dst[0], dst[1], dst[2]));
    gl->SetRenderState(D3DRS_SRCBLEND, c.srcBlend);
    gl->SetRenderState(D3DRS_DESTBLEND, c.destBlend);
    DrawScreen(gl.Get(), Quad(0, 0, 64, 64, D3DCOLOR_ARGB(alpha, src[0], src[1], src[2])));
    End();
    int expected[3];
    for (int i = 0; i < 3; ++i) {
      const double s = src[i] / 255.0, d = dst[i] / 255.0;
      // The expected colour is source * sf + destination * df per channel, saturated at 1. For
      // SRCALPHA/ONE in red that is 200 * 96 / 255 + 40 = 115; for ZERO/INVSRCCOLOR it is 40 * (1
      // - 200 / 255), which rounds to 9.
      const double sf = c.srcBlend == D3DBLEND_SRCALPHA ? a : c.srcBlend == D3DBLEND_ONE ? 1 : 0;
      double df = 0;
      if (c.destBlend == D3DBLEND_ONE) df = 1;
      if (c.destBlend == D3DBLEND_INVSRCALPHA) df = 1 - a;
      if (c.destBlend == D3DBLEND_INVSRCCOLOR) df = 1 - s;
      expected[i] = static_cast<int>(std::lround(std::min(1.0, s * sf + d * df) * 255));
    }
    ExpectNear(gl.Pixel(32, 32), expected[0], expected[1], expected[2], 2,
               ("blend " + std::to_string(c.srcBlend) + "/" + std::to_string(c.destBlend)).c_str());
  }
}

TEST_F(GlDeviceTest, MirrorAndWrapAddressing) {
  // Two texels in a row, red for u below 0.5 and green above, so the colour tells which half of
  // the texture was sampled.
  IDirect3DTexture8* tex = SolidTexture(gl.Get(), {0xFFFF0000u, 0xFF00FF00u}, 2, 1);
  gl->SetTexture(0, tex);
  gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  struct Case {
    DWORD mode;
    bool greenAt125;  // u = 1.25 samples u 0.75 (green) when mirrored, 0.25 (red) when wrapped
  };
  for (const Case& c : {Case{D3DTADDRESS_MIRROR, true}, Case{D3DTADDRESS_WRAP, false}}) {
    gl->SetTextureStageState(0, D3DTSS_ADDRESSU, c.mode);
    Begin();
    // The coordinate u runs from 0 to 2, so the right half of the screen lies outside the texture
    // and depends on the addressing mode.
    DrawScreen(gl.Get(), Quad(0, 0, 64, 64, 0xFFFFFFFF, 0, 0, 2, 1));
    End();
    // Pixel 40's centre is at u = 2 * 40 / 64 = 1.25.
    const Rgba p = gl.Pixel(40, 32);
    EXPECT_EQ(p.g > 200, c.greenAt125) << c.mode;
    EXPECT_EQ(p.r > 200, !c.greenAt125) << c.mode;
  }
  gl->SetTexture(0, nullptr);
  tex->Release();
}

// The back end's option stands in for anisotropy when a stage asks for linear minification and
// linear mip filtering; a stage that asks for anisotropic filtering gets its own maximum instead.
// The third case shows the second rule: the option is 8, but the stage's limit of 1 still blurs to
// grey.
TEST(GlAnisotropyTest, TrilinearSamplingTakesTheBackEndsAnisotropyAndTheStagesFilterItsOwn) {
  struct Case {
    int trilinear;  // the back end's option
    DWORD minFilter, maxAnisotropy;
    bool sharp;
  };
  // u runs one texel a pixel, v sixteen: an isotropic footprint takes the 4 x 4 level (grey).
  const Case cases[] = {{8, D3DTEXF_LINEAR, 1, true},
                        {1, D3DTEXF_LINEAR, 1, false},
                        {8, D3DTEXF_ANISOTROPIC, 1, false},
                        {1, D3DTEXF_ANISOTROPIC, 16, true}};
  for (const Case& c : cases) {
    // The option is given when the device is created, so each case needs a device of its own and
    // repeats the state set-up.
    GlTestDevice gl(64, 64, D3DMULTISAMPLE_NONE, 0, 0,
                    [&](GlBackendOptions& options) { options.trilinearAnisotropy = c.trilinear; });
    ASSERT_TRUE(gl.Ok());
    D3DCAPS8 caps{};
    ASSERT_EQ(gl->GetDeviceCaps(&caps), D3D_OK);
    // An anisotropy of 4 brings the 16 texels down to 4, which selects level 2, the last one that
    // still has stripes. With less than that, the sharp cases could not be told from the blurred
    // ones.
    if (caps.MaxAnisotropy < 4) GTEST_SKIP() << "no anisotropic filtering in this context";
    // Stripes across u, four texels white and four black, with the box-filtered levels below
    // (grey once a stripe is narrower than a texel).
    IDirect3DTexture8* tex = nullptr;
    // A level count of 0 asks for the full chain, here seven levels from 64 x 64 down to 1 x 1.
    ASSERT_EQ(gl->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    for (DWORD level = 0; level < tex->GetLevelCount(); ++level) {
      // Stripe width halves with the level: 4, 2 and 1 texels at levels 0 to 2, then 0 from level
      // 3 on, which selects the flat grey and also keeps x / half from dividing by zero.
      const UINT size = 64u >> level, half = 4u >> level;
      D3DLOCKED_RECT rect{};
      ASSERT_EQ(tex->LockRect(level, &rect, nullptr, 0), D3D_OK);
      for (UINT y = 0; y < size; ++y)
        for (UINT x = 0; x < size; ++x) {
          const DWORD texel =
              half == 0 ? 0xFF808080u : ((x / half) % 2 ? 0xFF000000u : 0xFFFFFFFFu);
          std::memcpy(static_cast<BYTE*>(rect.pBits) + y * rect.Pitch + x * 4, &texel, 4);
        }
      tex->UnlockRect(level);
    }
    gl->SetRenderState(D3DRS_LIGHTING, FALSE);
    gl->SetRenderState(D3DRS_ZENABLE, FALSE);
    gl->SetTexture(0, tex);
    gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    gl->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    gl->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    gl->SetTextureStageState(0, D3DTSS_MINFILTER, c.minFilter);
    gl->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, c.maxAnisotropy);
    gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    gl->BeginScene();
    DrawScreen(gl.Get(), Quad(0, 0, 64, 64, 0xFFFFFFFF, 0, 0, 1, 16));
    gl->EndScene();
    gl.Present();
    int lo = 255, hi = 0;
    // The stripes vary along u only, so one row shows their whole range. Sharp sampling keeps
    // black and white far apart, while the grey level gives nearly the same value everywhere, and
    // 128 separates the two.
    for (int x = 0; x < 64; ++x)
      lo = std::min(lo, gl.Pixel(x, 32).r), hi = std::max(hi, gl.Pixel(x, 32).r);
    EXPECT_EQ(hi - lo > 128, c.sharp)
        << c.trilinear << " " << c.minFilter << " " << c.maxAnisotropy << ": " << lo << ".." << hi;
    gl->SetTexture(0, nullptr);
    tex->Release();
  }
}

TEST_F(GlDeviceTest, TextureTransformAppliesOnlyWhenItsFlagsAskForIt) {
  IDirect3DTexture8* tex = SolidTexture(gl.Get(), {0xFFFF0000u, 0xFF00FF00u}, 2, 1);
  gl->SetTexture(0, tex);
  gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  D3DMATRIX shift = IdentityMatrix();
  // Coordinates with two elements are extended to (u, v, 1) before the multiplication, which makes
  // the third row the translation. The fourth row, the usual place in a 4 x 4 matrix, would have
  // no effect here.
  shift._31 = 0.5f;  // u + 0.5 for two-element coordinates
  gl->SetTransform(D3DTS_TEXTURE0, &shift);
  struct Plain {
    float x, y, z;
    D3DCOLOR c;
    float u, v;
  };
  const D3DCOLOR white = 0xFFFFFFFF;
  const std::vector<Plain> quad = {{-1, 1, 0.5f, white, 0, 0},
                                   {1, 1, 0.5f, white, 1, 0},
                                   {-1, -1, 0.5f, white, 0, 1},
                                   {1, -1, 0.5f, white, 1, 1}};
  // 0x142 is an untransformed position with diffuse and one coordinate set. Pre-transformed
  // vertices skip vertex processing, and the texture matrix with it, so DrawScreen cannot serve
  // here.
  IDirect3DVertexBuffer8* vb = Buffer(gl.Get(), quad, 0x142);
  for (DWORD flags : {DWORD{D3DTTFF_DISABLE}, DWORD{D3DTTFF_COUNT2}}) {
    gl->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
    Begin();
    gl->SetVertexShader(0x142);
    gl->SetStreamSource(0, vb, sizeof(Plain));
    gl->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    End();
    // Pixel 8 sits at u = 0.13: red untransformed, green once shifted to 0.63.
    const Rgba p = gl.Pixel(8, 32);
    EXPECT_EQ(p.g > 200, flags == D3DTTFF_COUNT2) << flags;
  }
  gl->SetTexture(0, nullptr);
  vb->Release();
  tex->Release();
}

TEST_F(GlDeviceTest, CullingKeepsClockwiseFrontFaces) {
  const D3DCOLOR white = 0xFFFFFFFF;
  // Clockwise on screen (y grows downward): top-left, top-right, bottom-left.
  const std::vector<ScreenVertex> clockwise = {
      {4, 4, 0.5f, 1, white, 0, 0}, {60, 4, 0.5f, 1, white, 0, 0}, {4, 60, 0.5f, 1, white, 0, 0}};
  // Swapping the last two vertices reverses the winding and leaves the covered area the same.
  const std::vector<ScreenVertex> counter = {clockwise[0], clockwise[2], clockwise[1]};
  struct Case {
    DWORD cull;
    bool clockwiseVisible, counterVisible;
  };
  // The cull mode names the winding that is dropped, so D3DCULL_CCW keeps the clockwise triangle.
  const Case cases[] = {
      {D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
  for (const Case& c : cases) {
    gl->SetRenderState(D3DRS_CULLMODE, c.cull);
    for (int which = 0; which < 2; ++which) {
      Begin();
      DrawScreen(gl.Get(), which == 0 ? clockwise : counter, D3DPT_TRIANGLELIST);
      End();
      // The long edge runs along x + y = 64, so (10, 10) is well inside both triangles. It reads
      // 255 when drawn and the cleared 0 when culled.
      const bool visible = gl.Pixel(10, 10).r == 255;
      EXPECT_EQ(visible, which == 0 ? c.clockwiseVisible : c.counterVisible)
          << "cull " << c.cull << (which == 0 ? " clockwise" : " counter-clockwise");
    }
  }
  // Transformed geometry: with identity transforms, +y is up on screen, so (-1,1), (1,1),
  // (-1,-1) run clockwise on screen and stay visible under the default CCW culling.
  gl->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  struct Plain {
    float x, y, z;
    D3DCOLOR c;
    float u, v;
  };
  const std::vector<Plain> tri = {
      {-1, 1, 0.5f, white, 0, 0}, {1, 1, 0.5f, white, 0, 0}, {-1, -1, 0.5f, white, 0, 0}};
  IDirect3DVertexBuffer8* vb = Buffer(gl.Get(), tri, 0x142);
  Begin();
  gl->SetVertexShader(0x142);
  gl->SetStreamSource(0, vb, sizeof(Plain));
  gl->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
  End();
  EXPECT_EQ(gl.Pixel(5, 5).r, 255) << "upper-left corner is inside the clockwise triangle";
  // This pixel lies beyond the long edge, so it shows that a triangle was drawn and not a full
  // quad.
  EXPECT_EQ(gl.Pixel(58, 58).r, 0);
  vb->Release();
}

// Direct3D's lighting for one directional light with the vertex colour as diffuse source:
// colour = emissive + ambient_m * (AMBIENT + light.ambient) + diffuse_v * light.diffuse * max(N.L,
// 0).
TEST_F(GlDeviceTest, DirectionalLightingMatchesTheLightingEquation) {
  gl->SetRenderState(D3DRS_LIGHTING, TRUE);
  // Without this the last normal, four units long, would give four times the diffuse term; with it
  // the result equals that of the first normal.
  gl->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  // 0x19 is 25, the value that returns as 25 / 255 in the expected colour below. The two have to
  // change together.
  gl->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
  D3DMATERIAL8 material{};
  // The material's diffuse does not enter the expected value, because the vertex colour is the
  // diffuse source by default. The ambient colour does come from the material.
  material.Diffuse = {0.95f, 0.95f, 0.95f, 1};
  material.Ambient = {0.65f, 0.65f, 0.65f, 1};
  gl->SetMaterial(&material);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.95f, 0.95f, 0.95f, 0};
  light.Ambient = {0.15f, 0.1f, 0.05f, 0};
  // The direction points away from the light, so the L of the equation is its negation, which the
  // expected value spells out as (0.5, 0.75, 0.5).
  light.Direction = {-0.5f, -0.75f, -0.5f};
  gl->SetLight(0, &light);
  gl->LightEnable(0, TRUE);
  gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  gl->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  const D3DCOLOR vertexColor = 0xFFC08040;
  // In turn: a slanted hit, a normal straight at the light with N.L = 1, a grazing one, one turned
  // away whose negative N.L clamps to 0 and leaves just the ambient part, and a long one.
  const float normals[][3] = {{0, 1, 0},
                              {0.5f, 0.75f, 0.5f},
                              {1, 0, 0},
                              {0, -1, 0},
                              {0, 4, 0}};  // the last is not unit length
  for (const auto& n : normals) {
    const std::vector<LitVertex> quad = {{-1, 1, 0.5f, n[0], n[1], n[2], vertexColor, 0, 0},
                                         {1, 1, 0.5f, n[0], n[1], n[2], vertexColor, 0, 0},
                                         {-1, -1, 0.5f, n[0], n[1], n[2], vertexColor, 0, 0},
                                         {1, -1, 0.5f, n[0], n[1], n[2], vertexColor, 0, 0}};
    IDirect3DVertexBuffer8* vb = Buffer(gl.Get(), quad, 0x152);
    Begin();
    gl->SetVertexShader(0x152);
    gl->SetStreamSource(0, vb, sizeof(LitVertex));
    gl->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    End();
    vb->Release();
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const float l[3] = {0.5f, 0.75f, 0.5f};
    const float ll = std::sqrt(0.25f + 0.5625f + 0.25f);
    const float ndotl = std::max(0.0f, (n[0] * l[0] + n[1] * l[1] + n[2] * l[2]) / (len * ll));
    const float vc[3] = {0xC0 / 255.0f, 0x80 / 255.0f, 0x40 / 255.0f};
    const float lightAmbient[3] = {0.15f, 0.1f, 0.05f};
    int expected[3];
    for (int i = 0; i < 3; ++i) {
      // For the first normal N.L is 0.75 / 1.031 = 0.728. Red is then 0.65 * (0.098 + 0.15) +
      // 0.753 * 0.95 * 0.728 = 0.682, which makes 174.
      const float c = 0.65f * (25 / 255.0f + lightAmbient[i]) + vc[i] * 0.95f * ndotl;
      expected[i] = static_cast<int>(std::lround(std::min(1.0f, c) * 255));
    }
    ExpectNear(gl.Pixel(32, 32), expected[0], expected[1], expected[2], 2, "lit quad");
  }
}

TEST_F(GlDeviceTest, DepthTestAndWriteEnable) {
  gl->SetRenderState(D3DRS_ZENABLE, TRUE);
  Begin();
  std::vector<ScreenVertex> nearQuad = Quad(0, 0, 64, 64, 0xFFFF0000);
  std::vector<ScreenVertex> farQuad = Quad(0, 0, 64, 64, 0xFF00FF00);
  for (auto& v : nearQuad) v.z = 0.2f;
  for (auto& v : farQuad) v.z = 0.8f;
  // The near quad goes first, so the far one can lose only through the depth test; with the test
  // off, draw order would leave green on top.
  DrawScreen(gl.Get(), nearQuad);
  DrawScreen(gl.Get(), farQuad);
  End();
  ExpectNear(gl.Pixel(32, 32), 255, 0, 0, 0, "near quad wins");
  // With writes off the near quad leaves depth at the cleared 1.0, so the far quad at 0.8 passes.
  // This also needs the clear in Begin to reset depth while writes are off: otherwise the 0.2 left
  // by the first pass would reject the green quad. OpenGL's own clear obeys the depth mask, so the
  // back end has to allow for that.
  gl->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  Begin();
  DrawScreen(gl.Get(), nearQuad);
  DrawScreen(gl.Get(), farQuad);
  End();
  ExpectNear(gl.Pixel(32, 32), 0, 255, 0, 0, "nothing written to depth");
}

TEST_F(GlDeviceTest, RenderTargetCaptureIsSampledUpright) {
  IDirect3DTexture8* target = nullptr;
  ASSERT_EQ(gl->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                              &target),
            D3D_OK);
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(gl->CreateDepthStencilSurface(32, 32, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
  IDirect3DSurface8 *oldTarget = nullptr, *oldDepth = nullptr, *level = nullptr;
  // Each of these getters hands out a counted reference, which is why all of the surfaces are
  // released at the end.
  gl->GetRenderTarget(&oldTarget);
  gl->GetDepthStencilSurface(&oldDepth);
  target->GetSurfaceLevel(0, &level);
  gl->BeginScene();
  ASSERT_EQ(gl->SetRenderTarget(level, depth), D3D_OK);
  gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  DrawScreen(gl.Get(), Quad(0, 0, 32, 16, 0xFFFF0000));  // top half red, bottom stays blue
  // Setting a render target also resets the viewport to the full size of that target. The check
  // for 64 below shows that the 32 x 32 viewport did not remain, which would have clipped the
  // clear and the draw that follow.
  ASSERT_EQ(gl->SetRenderTarget(oldTarget, oldDepth), D3D_OK);
  gl->EndScene();
  D3DVIEWPORT8 vp{};
  gl->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 64u);

  Begin();
  gl->SetTexture(0, target);
  gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The capture is drawn at twice its size, so rows 8 and 56 show captured rows 4 and 28. OpenGL
  // counts framebuffer rows from the bottom, and an image left that way up would swap red and
  // blue.
  DrawScreen(gl.Get(), Quad(0, 0, 64, 64, 0xFFFFFFFF));
  End();
  ExpectNear(gl.Pixel(32, 8), 255, 0, 0, 0, "captured top is on top");
  ExpectNear(gl.Pixel(32, 56), 0, 0, 255, 0, "captured bottom is below");
  gl->SetTexture(0, nullptr);
  level->Release();
  oldTarget->Release();
  oldDepth->Release();
  depth->Release();
  target->Release();
}

TEST_F(GlDeviceTest, GammaRampShowsInThePresentedImage) {
  D3DGAMMARAMP ramp{};
  for (int i = 0; i < 256; ++i) {
    // The factor 257 maps 0..255 exactly onto 0..65535, so 257 * i leaves green unchanged. Red
    // becomes 255 - i, taking 50 to 205, and blue doubles, taking 60 to 120 and reaching its limit
    // from entry 128 on. Three different curves would also expose swapped channels.
    ramp.red[i] = static_cast<WORD>(65535 - 257 * i);  // inverted red
    ramp.green[i] = static_cast<WORD>(257 * i);
    ramp.blue[i] = static_cast<WORD>(std::min(65535, 2 * 257 * i));  // doubled blue
  }
  gl->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
  D3DGAMMARAMP back{};
  gl->GetGammaRamp(&back);
  EXPECT_EQ(std::memcmp(&back, &ramp, sizeof ramp), 0);
  gl->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(50, 100, 60), 1.0f, 0);
  gl.Present();
  ExpectNear(gl.Pixel(5, 5), 205, 100, 120, 1, "ramp applied");
}

TEST(GlMultisampleTest, FourSamplesSmoothAnEdge) {
  // Counts the pixels that are neither black nor full white, which only partly covered pixels can
  // be. It returns -1 when there is no device, a value that fails both expectations below.
  auto edgeShades = [](D3DMULTISAMPLE_TYPE samples) {
    GlTestDevice gl(64, 64, samples);
    // ASSERT_TRUE returns without a value and so cannot be used in a lambda that returns int;
    // hence the expectation and the separate early return.
    EXPECT_TRUE(gl.Ok());
    if (!gl.Ok()) return -1;
    gl->SetRenderState(D3DRS_LIGHTING, FALSE);
    gl->SetRenderState(D3DRS_ZENABLE, FALSE);
    gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    gl->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    gl->BeginScene();
    // The slanted edge from (64, 0) to (0, 40) cuts through pixels in all 64 columns, so the bound
    // of 30 partly covered pixels leaves ample room for differences in sample positions.
    DrawScreen(gl.Get(),
               {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                {64, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                {0, 40, 0.5f, 1, 0xFFFFFFFF, 0, 0}},
               D3DPT_TRIANGLELIST);
    gl->EndScene();
    gl.Present();
    int partial = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const int r = gl.Pixel(x, y).r;
        partial += (r > 0 && r < 255) ? 1 : 0;
      }
    }
    return partial;
  };
  EXPECT_EQ(edgeShades(D3DMULTISAMPLE_NONE), 0);
  EXPECT_GT(edgeShades(D3DMULTISAMPLE_4_SAMPLES), 30);
}

TEST_F(GlDeviceTest, LinearFogBlendsTowardTheFogColour) {
  gl->SetRenderState(D3DRS_FOGENABLE, TRUE);
  gl->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  gl->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
  // Render states are DWORDs, so the fog distances travel as the bit pattern of the float and not
  // as a converted integer.
  gl->SetRenderState(D3DRS_FOGSTART, FloatAsState(0.0f));
  gl->SetRenderState(D3DRS_FOGEND, FloatAsState(1.0f));
  gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  gl->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  struct Plain {
    float x, y, z;
    D3DCOLOR c;
    float u, v;
  };
  const D3DCOLOR red = 0xFFFF0000;
  // With identity transforms the view depth is z: 0.25 of the way into the fog.
  const std::vector<Plain> quad = {{-1, 1, 0.25f, red, 0, 0},
                                   {1, 1, 0.25f, red, 0, 0},
                                   {-1, -1, 0.25f, red, 0, 0},
                                   {1, -1, 0.25f, red, 0, 0}};
  IDirect3DVertexBuffer8* vb = Buffer(gl.Get(), quad, 0x142);
  Begin();
  gl->SetVertexShader(0x142);
  gl->SetStreamSource(0, vb, sizeof(Plain));
  gl->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  End();
  // The fog factor is (end - depth) / (end - start) = 0.75, so red keeps 0.75 * 255 = 191 and the
  // blue fog adds 0.25 * 255 = 64.
  ExpectNear(gl.Pixel(32, 32), 191, 0, 64, 2, "three quarters of the vertex colour");
  vb->Release();
}

TEST(GlDeviceLossTest, HiddenWindowLosesTheDeviceUntilReset) {
  GlTestDevice gl;
  ASSERT_TRUE(gl.Ok());
  // The buffer is made before the loss, so that locking it after Reset shows a managed resource
  // carrying over.
  IDirect3DVertexBuffer8* vb = Buffer(gl.Get(), Quad(0, 0, 8, 8, 0xFFFFFFFF), 0x144);
  EXPECT_EQ(gl->TestCooperativeLevel(), D3D_OK);
  SDL_HideWindow(gl.Window());
  EXPECT_EQ(gl->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(gl->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  SDL_ShowWindow(gl.Window());
  // Showing the window again does not restore the device by itself: it moves from lost to not
  // reset, and only Reset returns it to D3D_OK.
  EXPECT_EQ(gl->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(gl->Reset(&gl.Parameters()), D3D_OK);
  EXPECT_EQ(gl->TestCooperativeLevel(), D3D_OK);
  // Managed buffers survive, states are back at their defaults.
  BYTE* data = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  vb->Unlock();
  DWORD lighting = 0;
  gl->GetRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, TRUE);
  vb->Release();
}

TEST(GlDirect3DTest, ChecksFormatsDepthsAndMultisampling) {
  GlTestDevice gl;
  ASSERT_TRUE(gl.Ok());
  IDirect3D8* d3d = gl.Direct3D();
  EXPECT_GE(d3d->GetAdapterCount(), 1u);
  EXPECT_GE(d3d->GetAdapterModeCount(0), 2u);
  for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}) {
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, f, f, FALSE), D3D_OK) << f;
  }
  for (D3DFORMAT depth : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32}) {
    EXPECT_EQ(
        d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, depth),
        D3D_OK);
  }
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                   D3DFMT_A1R5G5B5),
            D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE,
                                            D3DMULTISAMPLE_4_SAMPLES),
            D3D_OK);
  // Direct3D 8 sample counts start at 2 after NONE, so 1 names no valid type and has to be
  // refused.
  EXPECT_TRUE(FAILED(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, FALSE,
                                                     static_cast<D3DMULTISAMPLE_TYPE>(1))));
  D3DCAPS8 caps{};
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_GE(caps.MaxTextureWidth, 2048u);
  EXPECT_NE(caps.DevCaps & 0x40, 0u);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
}

// The test device is llvmpipe: block formats are not offered there (their texels cost a decode
// each time they are filtered) except for textures drawn magnified, and a texture asked for in
// one is made and drawn either way.
TEST(GlDirect3DTest, SoftwareRasteriserOffersBlockFormatsOnlyForMagnifiedTextures) {
  GlTestDevice gl;
  ASSERT_TRUE(gl.Ok());
  IDirect3D8* d3d = gl.Direct3D();
  for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5}) {
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, f),
              D3DERR_NOTAVAILABLE)
        << f;
    // The same query with the hint added to the usage turns the refusal into acceptance, so the
    // answer depends on the usage as well as on the format.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_MAGNIFIED,
                                     D3DRTYPE_TEXTURE, f),
              D3D_OK)
        << f;
  }
  // The hint never makes a render target or an unknown format acceptable.
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                   D3DUSAGE_QUERY_MAGNIFIED | D3DUSAGE_RENDERTARGET,
                                   D3DRTYPE_TEXTURE, D3DFMT_DXT1),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_MAGNIFIED,
                                   D3DRTYPE_TEXTURE, D3DFMT_UNKNOWN),
            D3DERR_NOTAVAILABLE);
  for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, f),
              D3D_OK)
        << f;
  }
  IDirect3DTexture8* texture = nullptr;
  // DXT1 stores blocks of 4 x 4 texels, so this is a single block. Creation has to succeed
  // although the query without the hint said no.
  ASSERT_EQ(gl->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture), D3D_OK);
  texture->Release();
}

TEST_F(GlDeviceTest, NoCompilesOnceEveryPassWasDrawnAndFewGlCallsForRedundantState) {
  IDirect3DTexture8* tex = SolidTexture(gl.Get(), {0xFFFFFFFFu}, 1, 1);
  // Blending alternates by i % 2 and the texture is missing on every third draw, so 20 draws go
  // through all six combinations. The next frame therefore holds no combination that has not been
  // drawn before.
  auto frame = [&] {
    Begin();
    for (int i = 0; i < 20; ++i) {
      gl->SetRenderState(D3DRS_ALPHABLENDENABLE, i % 2);
      gl->SetRenderState(D3DRS_ZENABLE, FALSE);
      gl->SetTexture(0, i % 3 == 0 ? nullptr : tex);
      DrawScreen(gl.Get(), Quad(0, 0, 8, 8, 0xFFFFFFFF));
    }
    End();
  };
  frame();
  // A copy is taken, so the second frame cannot change the numbers it is compared with.
  const GlCounters before = GlBackendCounters();
  frame();
  EXPECT_EQ(GlBackendCounters().glslCompiles, before.glslCompiles);
  // Re-setting a value that is already in force makes no GL call.
  const std::uint64_t calls = GlBackendCounters().glCalls;
  gl->SetRenderState(D3DRS_ZENABLE, FALSE);
  // MODULATE is the default operation of stage 0 and nothing in this test has changed it, so this
  // is a repeat, like the depth state above.
  gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  EXPECT_EQ(GlBackendCounters().glCalls, calls);
  tex->Release();
}

}  // namespace

namespace {

TEST(GlDeviceLifetimeTest, ResourcesOutlivingTheDeviceStaySafe) {
  IDirect3DTexture8* tex = nullptr;
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DSurface8* level = nullptr;
  {
    GlTestDevice gl(16, 16);
    ASSERT_TRUE(gl.Ok());
    ASSERT_EQ(
        gl->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &tex),
        D3D_OK);
    ASSERT_EQ(gl->CreateVertexBuffer(64, 0, 0x144, D3DPOOL_MANAGED, &vb), D3D_OK);
    tex->GetSurfaceLevel(0, &level);
    // The texture is left bound on purpose, so tearing down the device has to drop its binding
    // without taking the caller's reference.
    gl->SetTexture(0, tex);
  }  // the device and its Direct3D object are released here, the resources are not
  BYTE* data = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  IDirect3DDevice8* device = nullptr;
  // The buffer can still be locked, but it has no device to hand out any more, and it says so with
  // an error instead of returning a stale pointer.
  EXPECT_EQ(vb->GetDevice(&device), D3DERR_INVALIDCALL);
  level->Release();
  tex->Release();
  vb->Release();
}

}  // namespace

namespace {

TEST(GlPresentTest, FrameIsScaledToTheWindow) {
  // A 32 x 32 frame shown in a 64 x 64 window, so each frame pixel covers 2 x 2 window pixels.
  // Pixel reads use window coordinates, as the width check below confirms.
  GlTestDevice gl(32, 32, D3DMULTISAMPLE_NONE, 64, 64);
  ASSERT_TRUE(gl.Ok());
  gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  D3DVIEWPORT8 topLeft{0, 0, 16, 16, 0, 1};
  gl->SetViewport(&topLeft);
  gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  gl.Present();
  ASSERT_EQ(gl.FrameWidth(), 64u);
  // The red 16 x 16 quarter becomes 0 to 31 in the window. The probes at 28 and 40 keep a few
  // pixels away from the border at 32, where a smoothing filter could mix the colours.
  ExpectNear(gl.Pixel(10, 10), 255, 0, 0, 0, "the frame's top-left quarter, doubled");
  ExpectNear(gl.Pixel(28, 28), 255, 0, 0, 0, "still inside the doubled quarter");
  ExpectNear(gl.Pixel(40, 10), 0, 0, 255, 0, "right of it");
  ExpectNear(gl.Pixel(10, 40), 0, 0, 255, 0, "below it");
}

}  // namespace

namespace {

// Each texture format's texel layout reaches the screen with its channels in place.
TEST(GlTextureFormatTest, TexelLayoutsOfEachFormat) {
  GlTestDevice gl(16, 16);
  ASSERT_TRUE(gl.Ok());
  struct Case {
    D3DFORMAT format;
    std::vector<BYTE> texel;  // one texel as stored in memory (little-endian words)
    int r, g, b;
  };
  // The bytes of a little-endian word come lowest first, so 0xFFF08030 is stored as blue, green,
  // red, alpha. The X8 case has 0 in its unused byte and must still show full colour. The 16-bit
  // cases use only empty or full channels, which become 0 or 255 under any widening, so they can
  // be compared exactly.
  const Case cases[] = {
      {D3DFMT_A8R8G8B8, {0x30, 0x80, 0xF0, 0xFF}, 0xF0, 0x80, 0x30},
      {D3DFMT_X8R8G8B8, {0x30, 0x80, 0xF0, 0x00}, 0xF0, 0x80, 0x30},
      {D3DFMT_R5G6B5, {0x00, 0xF8}, 255, 0, 0},    // red 31
      {D3DFMT_R5G6B5, {0xE0, 0x07}, 0, 255, 0},    // green 63
      {D3DFMT_A1R5G5B5, {0x1F, 0x80}, 0, 0, 255},  // blue 31, alpha 1
      {D3DFMT_X1R5G5B5, {0x00, 0x7C}, 255, 0, 0},  // red 31
      {D3DFMT_A4R4G4B4, {0xF0, 0xF0}, 0, 255, 0},  // 0xF0F0: alpha 15, red 0, green 15, blue 0
  };
  gl->SetRenderState(D3DRS_LIGHTING, FALSE);
  gl->SetRenderState(D3DRS_ZENABLE, FALSE);
  gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  for (const Case& c : cases) {
    IDirect3DTexture8* tex = nullptr;
    ASSERT_EQ(gl->CreateTexture(1, 1, 1, 0, c.format, D3DPOOL_MANAGED, &tex), D3D_OK) << c.format;
    D3DLOCKED_RECT rect{};
    tex->LockRect(0, &rect, nullptr, 0);
    // Copying the size of the texel vector moves 2 or 4 bytes, as the format needs. With one texel
    // in one row the pitch plays no part.
    std::memcpy(rect.pBits, c.texel.data(), c.texel.size());
    tex->UnlockRect(0);
    gl->SetTexture(0, tex);
    gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    gl->BeginScene();
    DrawScreen(gl.Get(), Quad(0, 0, 16, 16, 0xFFFFFFFF));
    gl->EndScene();
    gl.Present();
    gl->SetTexture(0, nullptr);
    tex->Release();
    const Rgba p = gl.Pixel(8, 8);
    ExpectNear(p, c.r, c.g, c.b, 0, ("format " + std::to_string(c.format)).c_str());
  }
}

}  // namespace
