// Textures from file images against the trace device: levels, formats and texels as they land
// in the device's memory, and the failures the texture store tells apart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dxt_reference.h"
#include "image_fixtures.h"
#include "platform/d3d8/trace/trace_environment.h"
#include "platform/d3dx8/d3dx8_results.h"
#include "platform/d3dx8/texture_from_file.h"
#include "support/trace_device_fixture.h"

namespace {

using namespace image_fixtures;

class TextureFromFile : public TraceDeviceTest {
 protected:
  HRESULT Create(const Bytes& file, UINT size, UINT levels, D3DFORMAT format,
                 IDirect3DTexture8** texture, D3DCOLOR key = 0, D3DXIMAGE_INFO* info = nullptr) {
    return D3DXCreateTextureFromFileInMemoryEx(
        device_, file.data(), static_cast<UINT>(file.size()), size, size, levels, 0, format,
        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, key, info, nullptr, texture);
  }

  static const TraceTexture::Level& LevelOf(IDirect3DTexture8* t, UINT level) {
    return static_cast<TraceTexture*>(t)->LevelAt(level);
  }
  static D3DFORMAT FormatOf(IDirect3DTexture8* t) {
    return static_cast<TraceTexture*>(t)->Format();
  }

  // Texel (x, y) of a 32-bit level as A, R, G, B.
  static std::uint32_t Texel32(IDirect3DTexture8* t, UINT level, UINT x, UINT y) {
    const auto& l = LevelOf(t, level);
    std::uint32_t v;
    std::memcpy(&v, &l.bytes[y * l.pitch + x * 4], 4);
    return v;
  }
  static std::uint16_t Texel16(IDirect3DTexture8* t, UINT level, UINT x, UINT y) {
    const auto& l = LevelOf(t, level);
    return static_cast<std::uint16_t>(l.bytes[y * l.pitch + x * 2] |
                                      (l.bytes[y * l.pitch + x * 2 + 1] << 8));
  }
};

// A 4 x 2 picture with alpha, top row first.
Bytes FourByTwo() {
  const std::uint8_t px[8][4] = {{200, 0, 0, 255}, {0, 100, 0, 55}, {0, 0, 40, 255}, {8, 8, 8, 255},
                                 {100, 0, 0, 255}, {0, 50, 0, 155}, {0, 0, 80, 255}, {0, 0, 0, 0}};
  Bytes rgba;
  for (auto& p : px) rgba.insert(rgba.end(), p, p + 4);
  return rgba;
}

}  // namespace

TEST_F(TextureFromFile, KeepsATgaFilesAlphaAndBuildsTheBoxFilteredChain) {
  const Bytes rgba = FourByTwo();
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(Create(MakeTga(32, true, false, rgba, 4, 2), 0, 0, D3DFMT_UNKNOWN, &t), S_OK);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(FormatOf(t), D3DFMT_A8R8G8B8);
  ASSERT_EQ(t->GetLevelCount(), 3u);  // 4x2, 2x1, 1x1
  EXPECT_EQ(LevelOf(t, 1).width, 2u);
  EXPECT_EQ(LevelOf(t, 2).width, 1u);
  // Level 0 as the file had it, in A R G B.
  EXPECT_EQ(Texel32(t, 0, 0, 0), 0xFFC80000u);
  EXPECT_EQ(Texel32(t, 0, 1, 0), 0x37006400u);
  EXPECT_EQ(Texel32(t, 0, 3, 1), 0x00000000u);
  // Level 1: 2 x 2 averages, rounded. Left: R (200+0+100+0)/4 = 75, G (0+100+0+50)/4 = 37.5
  // -> 38, A (255+55+255+155)/4 = 180.
  EXPECT_EQ(Texel32(t, 1, 0, 0), 0xB44B2600u);
  // Right: R (0+8+0+0)/4 = 2, G 2, B (40+8+80+0)/4 = 32, A (255+255+255+0)/4 = 191.25 -> 191.
  EXPECT_EQ(Texel32(t, 1, 1, 0), 0xBF020220u);
  // Level 2 averages level 1's two texels: A (180+191)/2 = 185.5 -> 186.
  EXPECT_EQ(Texel32(t, 2, 0, 0) >> 24, 186u);
  t->Release();
}

TEST_F(TextureFromFile, OpaqueFilesBecomeX8R8G8B8) {
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {{"jpeg", MakeJpeg(false)},
               {"24-bit tga", MakeTga(24, false, true, PictureRgba(), 3, 2)},
               {"24-bit bmp", MakeBmp24(false)},
               {"8-bit bmp", MakeBmp8()},
               {"opaque png", MakePng(PictureRgba(), 3, 2, false)}};
  for (const Case& c : cases) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(Create(c.file, 0, 1, D3DFMT_UNKNOWN, &t), S_OK) << c.what;
    EXPECT_EQ(FormatOf(t), D3DFMT_X8R8G8B8) << c.what;
    EXPECT_EQ(Texel32(t, 0, 0, 0) >> 24, 0xFFu) << c.what;
    EXPECT_GE((Texel32(t, 0, 0, 0) >> 16) & 0xFF, 245u) << c.what;  // red in the top-left
    EXPECT_LE((Texel32(t, 0, 0, 0) >> 8) & 0xFF, 10u) << c.what;
    t->Release();
  }
}

TEST_F(TextureFromFile, ReportsTheSourceImage) {
  D3DXIMAGE_INFO info{};
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(
      Create(MakeTga(24, true, false, PictureRgba(), 3, 2), 0, 0, D3DFMT_UNKNOWN, &t, 0, &info),
      S_OK);
  EXPECT_EQ(info.Width, 3u);
  EXPECT_EQ(info.Height, 2u);
  EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
  t->Release();
}

TEST_F(TextureFromFile, ExplicitSizeAndSixteenBitFormatResampleAndConvert) {
  // 8 x 8: the left half pure red, the right half opaque white over a transparent bottom row.
  Bytes rgba;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      if (x < 4)
        rgba.insert(rgba.end(), {255, 0, 0, 255});
      else
        rgba.insert(rgba.end(), {255, 255, 255, static_cast<std::uint8_t>(y < 6 ? 255 : 0)});
    }
  const Bytes file = MakeTga(32, false, true, rgba, 8, 8);
  struct Case {
    D3DFORMAT format;
    std::uint16_t red, white, clearWhite;
  } cases[] = {{D3DFMT_R5G6B5, 0xF800, 0xFFFF, 0xFFFF},
               {D3DFMT_A1R5G5B5, 0xFC00, 0xFFFF, 0x7FFF},
               {D3DFMT_X1R5G5B5, 0xFC00, 0xFFFF, 0xFFFF},
               {D3DFMT_A4R4G4B4, 0xFF00, 0xFFFF, 0x0FFF}};
  for (const Case& c : cases) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(Create(file, 4, 1, c.format, &t), S_OK) << c.format;
    EXPECT_EQ(FormatOf(t), c.format);
    ASSERT_EQ(t->GetLevelCount(), 1u);
    ASSERT_EQ(LevelOf(t, 0).width, 4u);
    EXPECT_EQ(Texel16(t, 0, 0, 0), c.red) << c.format;
    EXPECT_EQ(Texel16(t, 0, 1, 3), c.red) << c.format;
    EXPECT_EQ(Texel16(t, 0, 2, 0), c.white) << c.format;
    EXPECT_EQ(Texel16(t, 0, 3, 3), c.clearWhite) << c.format;  // rows 6-7 of the file
    t->Release();
  }
}

TEST_F(TextureFromFile, ConvertsToBlockCompression) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(Create(MakeJpeg(false), 0, 0, D3DFMT_DXT5, &t), S_OK);
  EXPECT_EQ(FormatOf(t), D3DFMT_DXT5);
  ASSERT_EQ(t->GetLevelCount(), 5u);  // 16, 8, 4, 2, 1
  const auto& level0 = LevelOf(t, 0);
  EXPECT_EQ(level0.pitch, 4u * 16u);
  dxt_reference::Rgba top[16], bottom[16];
  dxt_reference::DecodeBlock(5, &level0.bytes[0], top);
  dxt_reference::DecodeBlock(5, &level0.bytes[3 * level0.pitch], bottom);
  EXPECT_NEAR(top[5].r, 255, 10);
  EXPECT_NEAR(top[5].b, 0, 10);
  EXPECT_EQ(top[5].a, 255);
  EXPECT_NEAR(bottom[10].b, 255, 10);
  EXPECT_NEAR(bottom[10].r, 0, 10);
  // The 1 x 1 level mixes both halves.
  dxt_reference::Rgba last[16];
  dxt_reference::DecodeBlock(5, &LevelOf(t, 4).bytes[0], last);
  EXPECT_NEAR(last[0].r, 128, 12);
  EXPECT_NEAR(last[0].b, 128, 12);
  t->Release();
}

TEST_F(TextureFromFile, BlockFormatsRoundTheSizeUpToWholeBlocks) {
  Bytes rgba;
  for (int i = 0; i < 6 * 5; ++i) rgba.insert(rgba.end(), {0, 255, 0, 255});
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(Create(MakeTga(24, false, false, rgba, 6, 5), 0, 1, D3DFMT_DXT1, &t), S_OK);
  EXPECT_EQ(LevelOf(t, 0).width, 8u);
  EXPECT_EQ(LevelOf(t, 0).height, 8u);
  dxt_reference::Rgba block[16];
  dxt_reference::DecodeBlock(1, &LevelOf(t, 0).bytes[8], block);
  EXPECT_EQ(block[15].g, 255);
  EXPECT_EQ(block[15].r, 0);
  t->Release();
}

TEST_F(TextureFromFile, ExplicitMipCountIsKeptAndClamped) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(Create(MakeJpeg(false), 0, 2, D3DFMT_UNKNOWN, &t), S_OK);
  EXPECT_EQ(t->GetLevelCount(), 2u);
  t->Release();
  ASSERT_EQ(Create(MakeJpeg(false), 0, 40, D3DFMT_UNKNOWN, &t), S_OK);
  EXPECT_EQ(t->GetLevelCount(), 5u);
  t->Release();
}

TEST_F(TextureFromFile, ColourKeyMakesMatchingTexelsTransparent) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(Create(MakeBmp24(false), 0, 1, D3DFMT_A8R8G8B8, &t, 0xFF00FF00), S_OK);
  EXPECT_EQ(Texel32(t, 0, 1, 0), 0x00000000u);  // the green pixel
  EXPECT_EQ(Texel32(t, 0, 0, 0), 0xFFFF0000u);  // red stays
  t->Release();
}

TEST_F(TextureFromFile, FailuresAreToldApart) {
  IDirect3DTexture8* t = reinterpret_cast<IDirect3DTexture8*>(1);
  // A corrupt file never reaches the device.
  const std::size_t mark = trace_.Log().Mark();
  Bytes corrupt = MakeJpeg(false);
  corrupt.resize(corrupt.size() / 2);
  EXPECT_EQ(Create(corrupt, 0, 0, D3DFMT_UNKNOWN, &t), D3DXERR_INVALIDDATA);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(Create(Bytes(64, 0x11), 0, 0, D3DFMT_UNKNOWN, &t), D3DXERR_INVALIDDATA);
  for (const TraceCall& call : trace_.Log().Since(mark)) EXPECT_NE(call.name, "CreateTexture");

  // The device's out-of-video-memory failure comes back as itself, other failures too.
  trace_.Config().failTextureFormats = {D3DFMT_X8R8G8B8};
  trace_.Config().textureError = D3DERR_OUTOFVIDEOMEMORY;
  EXPECT_EQ(Create(MakeJpeg(false), 0, 0, D3DFMT_UNKNOWN, &t), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(static_cast<DWORD>(Create(MakeJpeg(false), 0, 0, D3DFMT_UNKNOWN, &t)), 0x8876017Cu);
  trace_.Config().textureError = D3DERR_NOTAVAILABLE;
  EXPECT_EQ(Create(MakeJpeg(false), 0, 0, D3DFMT_UNKNOWN, &t), D3DERR_NOTAVAILABLE);
  trace_.Config().failTextureFormats.clear();

  // Larger than the device allows: the device refuses, the caller may retry smaller.
  trace_.Config().adapters[0].caps.MaxTextureWidth = 8;
  EXPECT_EQ(Create(MakeJpeg(false), 0, 0, D3DFMT_UNKNOWN, &t), D3DERR_INVALIDCALL);
  ASSERT_EQ(Create(MakeJpeg(false), 8, 0, D3DFMT_R5G6B5, &t), S_OK);
  t->Release();

  // A format it cannot write, and missing arguments.
  EXPECT_EQ(Create(MakeJpeg(false), 0, 0, D3DFMT_P8, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(nullptr, "x", 1, 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                nullptr, nullptr, &t),
            D3DERR_INVALIDCALL);
}

TEST_F(TextureFromFile, AFailedLockReleasesTheTexture) {
  trace_.Config().failWhen = [](const TraceCall& call) {
    return call.name == "Texture::LockRect" && call.Arg(1) == 2 ? D3DERR_INVALIDCALL : S_OK;
  };
  IDirect3DTexture8* t = nullptr;
  const HRESULT hr = Create(MakeJpeg(false), 0, 0, D3DFMT_UNKNOWN, &t);
  trace_.Config().failWhen = nullptr;
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(t, nullptr);
  // TearDown checks that nothing is left alive.
}

TEST_F(TextureFromFile, RenderTargetTextures) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(D3DXCreateTexture(device_, 128, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                              D3DPOOL_DEFAULT, &t),
            S_OK);
  auto* trace = static_cast<TraceTexture*>(t);
  EXPECT_EQ(trace->Usage(), D3DUSAGE_RENDERTARGET);
  EXPECT_EQ(trace->Pool(), D3DPOOL_DEFAULT);
  EXPECT_EQ(trace->Format(), D3DFMT_X8R8G8B8);
  EXPECT_EQ(t->GetLevelCount(), 1u);
  EXPECT_EQ(trace->LevelAt(0).width, 128u);
  t->Release();
  // A render target outside the default pool is the device's to refuse, and stays refused.
  EXPECT_EQ(D3DXCreateTexture(device_, 128, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                              D3DPOOL_MANAGED, &t),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(t, nullptr);
}

namespace {

// 128 x 128 cut-out and soft pictures for the mip chain's alpha (RGBA, top row first).
enum class Pattern { kThinBlades, kLeafDots, kSoftGlow };

Bytes PatternRgba(Pattern pattern) {
  constexpr int kSize = 128;
  // One colour everywhere, the transparent texels included (as a dilated cut-out has it).
  Bytes rgba;
  for (int i = 0; i < kSize * kSize; ++i) rgba.insert(rgba.end(), {60, 110, 40, 0});
  auto put = [&](int x, int y, std::uint8_t a) {
    if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
    std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kSize + x) * 4];
    p[3] = a;
  };
  std::uint32_t state = 12345;
  auto next = [&](int n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
  };
  switch (pattern) {
    case Pattern::kThinBlades:  // one-texel strokes leaning either way, like grass
      for (int blade = 0; blade < 40; ++blade) {
        const int x0 = next(kSize), height = 40 + next(80), lean = next(41) - 20;
        for (int k = 0; k < height; ++k) put(x0 + lean * k / height, kSize - 1 - k, 255);
      }
      break;
    case Pattern::kLeafDots:  // small round leaves of two to five texels
      for (int leaf = 0; leaf < 160; ++leaf) {
        const int cx = next(kSize), cy = next(kSize), r = 1 + next(3);
        for (int y = -r; y <= r; ++y)
          for (int x = -r; x <= r; ++x)
            if (x * x + y * y <= r * r) put(cx + x, cy + y, 255);
      }
      break;
    case Pattern::kSoftGlow:  // a smooth radial fall-off
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          const double d = std::hypot(x - 63.5, y - 63.5) / 64.0;
          put(x, y, static_cast<std::uint8_t>(std::lround(255.0 * std::fmax(0.0, 1.0 - d))));
        }
      break;
  }
  return rgba;
}

// The share of a level's texels whose alpha reaches `reference`.
double Coverage(IDirect3DTexture8* t, UINT level, unsigned reference) {
  const auto& l = static_cast<TraceTexture*>(t)->LevelAt(level);
  std::size_t passing = 0;
  for (UINT y = 0; y < l.height; ++y)
    for (UINT x = 0; x < l.width; ++x) passing += l.bytes[y * l.pitch + x * 4 + 3] >= reference;
  return static_cast<double>(passing) / (static_cast<double>(l.width) * l.height);
}

}  // namespace

// The references the scene tests alpha at, as texture alpha: 48 (most billboards, leaves),
// 100 (grass), 122 and 175 (billboards whose diffuse alpha is 0x64 and 0x46).
TEST_F(TextureFromFile, CutOutLevelsKeepTheFullImagesCoverageAtEveryReference) {
  for (Pattern pattern : {Pattern::kThinBlades, Pattern::kLeafDots}) {
    SCOPED_TRACE(static_cast<int>(pattern));
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(
        Create(MakeTga(32, false, false, PatternRgba(pattern), 128, 128), 0, 0, D3DFMT_UNKNOWN, &t),
        S_OK);
    ASSERT_EQ(t->GetLevelCount(), 8u);
    for (unsigned reference : {48u, 100u, 122u, 175u}) {
      const double full = Coverage(t, 0, reference);
      ASSERT_GT(full, 0.05);
      for (UINT level = 1; level <= 3; ++level)  // down to 16 x 16, where a texel is 0.4 %
        EXPECT_NEAR(Coverage(t, level, reference), full, 0.01)
            << "reference " << reference << " level " << level;
    }
    // Colour still follows the box filter: every texel of this picture has the same colour.
    EXPECT_EQ(Texel32(t, 3, 5, 9) & 0xFFFFFFu, 0x3C6E28u);
    t->Release();
  }
}

TEST_F(TextureFromFile, SoftAlphaKeepsTheBoxFilteredChain) {
  const Bytes rgba = PatternRgba(Pattern::kSoftGlow);
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(Create(MakeTga(32, false, false, rgba, 128, 128), 0, 0, D3DFMT_UNKNOWN, &t), S_OK);
  for (UINT x : {0u, 20u, 31u, 40u}) {
    unsigned sum = 0;
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) sum += rgba[((30u + dy) * 128u + 2 * x + dx) * 4 + 3];
    EXPECT_EQ(Texel32(t, 1, x, 15) >> 24, (sum + 2) / 4) << x;
  }
  t->Release();
}

// A level larger than one copying task lands whole: every row of every band where the file had
// it, and the small levels after it too.
TEST_F(TextureFromFile, LargeLevelsArriveWholeThoughCopiedInBands) {
  const unsigned w = 300, h = 301;  // level 0: 361 KB, two bands of unequal length
  Bytes rgba(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i)
    rgba[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(Create(MakeTga(32, false, true, rgba, w, h), 0, 0, D3DFMT_UNKNOWN, &t), S_OK);
  ASSERT_NE(t, nullptr);
  std::size_t wrong = 0;
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      const std::uint32_t argb = 0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2];
      if ((Texel32(t, 0, x, y) | 0xFF000000u) != argb) ++wrong;
    }
  EXPECT_EQ(wrong, 0u);
  // The last level is the average of everything: not the zeros a level never written holds.
  const UINT last = t->GetLevelCount() - 1;
  EXPECT_EQ(LevelOf(t, last).width, 1u);
  EXPECT_NE(Texel32(t, last, 0, 0) & 0x00FFFFFFu, 0u);
  t->Release();
}
