// The gamma ramp as an 8-bit display applies it: each level shows the high byte of its ramp
// entry. The saver's identity ramp (256 x i, also what 100 % gamma makes) keeps every level.

#include <gtest/gtest.h>

#include <vector>

#include "gl_test_device.h"

namespace {

struct ScreenVertex {  // FVF 0x144
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};

// Presents one column per grey level 0..255 through the ramp built by `entry`, and returns the
// green channel of each column as presented.
std::vector<int> PresentedLevels(WORD (*entry)(int level)) {
  GlTestDevice gl(256, 4);
  if (!gl.Ok()) return {};
  D3DGAMMARAMP ramp{};
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = entry(i);
  gl->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
  gl->SetRenderState(D3DRS_LIGHTING, FALSE);
  gl->SetRenderState(D3DRS_ZENABLE, FALSE);
  gl->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  gl->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  std::vector<ScreenVertex> v;
  for (int i = 0; i < 256; ++i) {
    const D3DCOLOR c = D3DCOLOR_XRGB(i, i, i);
    const float x = static_cast<float>(i);
    const ScreenVertex a{x, 0, 0.5f, 1, c, 0, 0}, b{x + 1, 0, 0.5f, 1, c, 0, 0};
    const ScreenVertex d{x, 4, 0.5f, 1, c, 0, 0}, e{x + 1, 4, 0.5f, 1, c, 0, 0};
    v.insert(v.end(), {a, b, d, b, e, d});
  }
  gl->BeginScene();
  gl->SetVertexShader(0x144);
  gl->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(),
                      sizeof(ScreenVertex));
  gl->EndScene();
  gl.Present();
  std::vector<int> levels;
  for (int i = 0; i < 256; ++i) levels.push_back(gl.Pixel(i, 2).g);
  return levels;
}

TEST(GlGammaLevels, EachLevelShowsTheHighByteOfItsEntry) {
  struct Case {
    const char* what;
    WORD (*entry)(int);
    int (*expected)(int);
  };
  const Case cases[] = {
      {"identity as the saver writes it", [](int i) { return static_cast<WORD>(256 * i); },
       [](int i) { return i; }},
      {"identity at full 16 bits", [](int i) { return static_cast<WORD>(257 * i); },
       [](int i) { return i; }},
      {"inverted", [](int i) { return static_cast<WORD>(65535 - 256 * i); },
       [](int i) { return 255 - i; }},
      {"halved (50 % gamma's form)", [](int i) { return static_cast<WORD>(156 * i); },
       [](int i) { return 156 * i >> 8; }},
  };
  for (const Case& c : cases) {
    const std::vector<int> levels = PresentedLevels(c.entry);
    if (levels.empty()) GTEST_SKIP() << "no OpenGL 3.3 core context";
    for (int i = 0; i < 256; ++i) EXPECT_EQ(levels[i], c.expected(i)) << c.what << ", level " << i;
  }
}

}  // namespace
