// What the GL back end keeps on the CPU: a texture level or buffer, once uploaded, lives on the
// GPU only, yet every lock still returns the bytes last written, every format keeps its exact
// bits through the GPU's copy, and resources outliving their device keep their contents.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gl_test_device.h"

namespace {

std::vector<BYTE> Pattern(std::size_t size, unsigned seed) {
  std::vector<BYTE> bytes(size);
  unsigned x = seed * 2654435761u + 1;
  for (BYTE& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<BYTE>(x >> 16);
  }
  return bytes;
}

std::uint64_t CopyBytes() { return GlBackendCounters().cpuCopyBytes; }

// Writes every level of `tex` with its own pattern; returns the patterns.
std::vector<std::vector<BYTE>> WriteLevels(IDirect3DTexture8* tex, unsigned seed) {
  std::vector<std::vector<BYTE>> levels;
  for (UINT level = 0; level < tex->GetLevelCount(); ++level) {
    D3DSURFACE_DESC desc{};
    tex->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT rect{};
    EXPECT_EQ(tex->LockRect(level, &rect, nullptr, 0), D3D_OK);
    levels.push_back(Pattern(desc.Size, seed + level));
    std::memcpy(rect.pBits, levels.back().data(), desc.Size);
    EXPECT_EQ(tex->UnlockRect(level), D3D_OK);
  }
  return levels;
}

void ExpectLevels(IDirect3DTexture8* tex, const std::vector<std::vector<BYTE>>& levels,
                  const std::string& what) {
  for (UINT level = 0; level < levels.size(); ++level) {
    D3DLOCKED_RECT rect{};
    ASSERT_EQ(tex->LockRect(level, &rect, nullptr, 0), D3D_OK) << what;
    EXPECT_EQ(std::memcmp(rect.pBits, levels[level].data(), levels[level].size()), 0)
        << what << ", level " << level;
    tex->UnlockRect(level);
  }
}

// Texels of every format the program creates come back from the GPU bit for bit (the X formats'
// unused bits included), and the CPU holds nothing of a texture between locks.
TEST(GlCpuCopyTest, TextureLevelsLiveOnTheGpuAndLockReadsThemBack) {
  GlTestDevice gl(16, 16);
  ASSERT_TRUE(gl.Ok());
  // DXT1 holds the opaque images, DXT5 those with alpha: their blocks come back as written.
  const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5,
                               D3DFMT_X1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_DXT1,   D3DFMT_DXT5};
  for (const D3DFORMAT format : formats) {
    const std::string what = "format " + std::to_string(format);
    IDirect3DTexture8* tex = nullptr;
    const std::uint64_t before = CopyBytes();
    ASSERT_EQ(gl->CreateTexture(32, 16, 0, 0, format, D3DPOOL_MANAGED, &tex), D3D_OK) << what;
    const auto levels = WriteLevels(tex, static_cast<unsigned>(format));
    EXPECT_EQ(CopyBytes(), before) << what << ": no CPU copy once uploaded";
    ExpectLevels(tex, levels, what);
    EXPECT_EQ(CopyBytes(), before) << what << ": a lock's copy goes with its unlock";
    tex->Release();
  }
}

// A level read back, changed in part and unlocked again sends the whole level as it now is.
TEST(GlCpuCopyTest, ARelockedLevelKeepsWhatItDidNotChange) {
  GlTestDevice gl(16, 16);
  ASSERT_TRUE(gl.Ok());
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(gl->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  auto levels = WriteLevels(tex, 7);
  D3DLOCKED_RECT rect{};
  ASSERT_EQ(tex->LockRect(0, &rect, nullptr, 0), D3D_OK);
  static_cast<BYTE*>(rect.pBits)[5] ^= 0xFF;
  levels[0][5] ^= 0xFF;
  tex->UnlockRect(0);
  ExpectLevels(tex, levels, "after a one-byte change");
  tex->Release();
}

// A buffer written once gives its copy up; locks read back what the GPU holds, partial writes
// keep the rest, and a buffer locked again keeps its copy from then on (one read back, not one
// a lock).
TEST(GlCpuCopyTest, BuffersGiveTheirCopyUpUntilTheyAreRewritten) {
  GlTestDevice gl(16, 16);
  ASSERT_TRUE(gl.Ok());
  constexpr UINT kSize = 4096;
  IDirect3DVertexBuffer8* vb = nullptr;
  const std::uint64_t before = CopyBytes();
  ASSERT_EQ(gl->CreateVertexBuffer(kSize, 0, 0x144, D3DPOOL_MANAGED, &vb), D3D_OK);
  std::vector<BYTE> contents = Pattern(kSize, 3);
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, contents.data(), kSize);
  vb->Unlock();
  EXPECT_EQ(CopyBytes(), before) << "written once: the GPU holds it";

  ASSERT_EQ(vb->Lock(100, 16, &data, 0), D3D_OK);
  EXPECT_EQ(std::memcmp(data, contents.data() + 100, 16), 0) << "a lock sees what was written";
  std::memset(data, 0xAB, 16);
  std::memset(contents.data() + 100, 0xAB, 16);
  vb->Unlock();
  EXPECT_EQ(CopyBytes(), before + kSize) << "rewritten: the copy stays";

  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(std::memcmp(data, contents.data(), kSize), 0);
  vb->Unlock();

  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(gl->CreateIndexBuffer(256, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  const std::vector<BYTE> indices = Pattern(256, 9);
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, indices.data(), 256);
  ib->Unlock();
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(std::memcmp(data, indices.data(), 256), 0) << "index buffers too";
  ib->Unlock();
  ib->Release();
  vb->Release();
  EXPECT_EQ(CopyBytes(), before);
}

// Released with the device, textures and buffers still answer their locks with their contents.
TEST(GlCpuCopyTest, ResourcesOutlivingTheDeviceKeepTheirContents) {
  IDirect3DTexture8* tex = nullptr;
  IDirect3DVertexBuffer8* vb = nullptr;
  std::vector<std::vector<BYTE>> levels;
  const std::vector<BYTE> contents = Pattern(512, 5);
  {
    GlTestDevice gl(16, 16);
    ASSERT_TRUE(gl.Ok());
    ASSERT_EQ(gl->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    levels = WriteLevels(tex, 11);
    ASSERT_EQ(gl->CreateVertexBuffer(512, 0, 0x144, D3DPOOL_MANAGED, &vb), D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, contents.data(), contents.size());
    vb->Unlock();
  }
  ExpectLevels(tex, levels, "orphaned texture");
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(std::memcmp(data, contents.data(), contents.size()), 0) << "orphaned buffer";
  vb->Unlock();
  tex->Release();
  vb->Release();
}

// A reset (the device lost while its window was hidden) keeps what the managed pool holds: the
// texture and the buffer draw as before.
TEST(GlCpuCopyTest, ManagedTexturesAndBuffersDrawTheSameAfterAReset) {
  GlTestDevice gl(16, 16);
  ASSERT_TRUE(gl.Ok());
  struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
  };
  const ScreenVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                {16, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                {0, 16, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                                {16, 16, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(gl->CreateVertexBuffer(sizeof quad, 0, 0x144, D3DPOOL_MANAGED, &vb), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, quad, sizeof quad);
  vb->Unlock();
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(gl->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  D3DLOCKED_RECT rect{};
  ASSERT_EQ(tex->LockRect(0, &rect, nullptr, 0), D3D_OK);
  *static_cast<DWORD*>(rect.pBits) = 0x00C08040u;
  tex->UnlockRect(0);
  auto draw = [&] {
    gl->SetRenderState(D3DRS_LIGHTING, FALSE);
    gl->SetRenderState(D3DRS_ZENABLE, FALSE);
    gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    gl->SetTexture(0, tex);
    gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    gl->BeginScene();
    gl->SetVertexShader(0x144);
    gl->SetStreamSource(0, vb, sizeof(ScreenVertex));
    gl->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    gl->SetStreamSource(0, nullptr, 0);
    gl->EndScene();
    gl.Present();
    gl->SetTexture(0, nullptr);
    const Rgba p = gl.Pixel(8, 8);
    EXPECT_EQ(p.r, 0xC0);
    EXPECT_EQ(p.g, 0x80);
    EXPECT_EQ(p.b, 0x40);
  };
  draw();
  SDL_HideWindow(gl.Window());
  EXPECT_EQ(gl->TestCooperativeLevel(), D3DERR_DEVICELOST);
  SDL_ShowWindow(gl.Window());
  ASSERT_EQ(gl->Reset(&gl.Parameters()), D3D_OK);
  draw();
  tex->Release();
  vb->Release();
}

}  // namespace
