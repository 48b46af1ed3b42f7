// What reaches the GPU from locked buffers and textures, read back by drawing: partial locks
// send their bytes and keep the rest; texture levels nobody wrote read zeros.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gl_test_device.h"

namespace {

struct ScreenVertex {  // FVF 0x144
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};

constexpr UINT kQuadBytes = 4 * sizeof(ScreenVertex);

// Four quads side by side, 16 pixels wide each, as strips of four vertices.
void WriteQuad(BYTE* at, int index, D3DCOLOR c) {
  const float x0 = 16.0f * index, x1 = x0 + 16.0f;
  const ScreenVertex quad[4] = {{x0, 0, 0.5f, 1, c, 0, 0},
                                {x1, 0, 0.5f, 1, c, 1, 0},
                                {x0, 16, 0.5f, 1, c, 0, 1},
                                {x1, 16, 0.5f, 1, c, 1, 1}};
  std::memcpy(at, quad, sizeof quad);
}

class GlResourceUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl.Ok()) << "no OpenGL 3.3 core context";
    gl->SetRenderState(D3DRS_ZENABLE, FALSE);
    gl->SetRenderState(D3DRS_LIGHTING, FALSE);
    gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    gl->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  }
  void DrawQuads(IDirect3DVertexBuffer8* vb, int count) {
    gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    gl->BeginScene();
    gl->SetVertexShader(0x144);
    gl->SetStreamSource(0, vb, sizeof(ScreenVertex));
    for (int q = 0; q < count; ++q)
      EXPECT_EQ(gl->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4 * q, 2), D3D_OK);
    gl->SetStreamSource(0, nullptr, 0);
    gl->EndScene();
    gl.Present();
  }
  // The red channel of each quad's centre.
  std::vector<int> Reds(int count) {
    std::vector<int> reds;
    for (int q = 0; q < count; ++q) reds.push_back(gl.Pixel(16 * q + 8, 8).r);
    return reds;
  }
  GlTestDevice gl{64, 16};
};

TEST_F(GlResourceUploadTest, PartialLocksSendTheirBytesAndKeepTheRest) {
  struct Lock {
    UINT offset, size;       // size 0: to the end
    std::vector<int> quads;  // which quads the lock rewrites (indices from the buffer's start)
  };
  struct Case {
    const char* what;
    std::vector<Lock> locks;  // one after the other, each unlocked before the next
    std::vector<int> reds;
  };
  const Case cases[] = {
      {"one quad inside", {{kQuadBytes, kQuadBytes, {1}}}, {0x10, 0xF0, 0x10, 0x10}},
      {"from an offset to the end", {{2 * kQuadBytes, 0, {2, 3}}}, {0x10, 0x10, 0xF0, 0xF0}},
      {"two ranges apart",
       {{0, kQuadBytes, {0}}, {3 * kQuadBytes, kQuadBytes, {3}}},
       {0xF0, 0x10, 0x10, 0xF0}},
      {"the whole buffer", {{0, 0, {0, 1, 2, 3}}}, {0xF0, 0xF0, 0xF0, 0xF0}},
  };
  for (const Case& c : cases) {
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(gl->CreateVertexBuffer(4 * kQuadBytes, 0, 0x144, D3DPOOL_MANAGED, &vb), D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    for (int q = 0; q < 4; ++q) WriteQuad(data + q * kQuadBytes, q, 0xFF101010);
    vb->Unlock();
    DrawQuads(vb, 4);  // the first contents are on the GPU and drawn from
    for (const Lock& lock : c.locks) {
      ASSERT_EQ(vb->Lock(lock.offset, lock.size, &data, 0), D3D_OK) << c.what;
      for (int q : lock.quads) {
        WriteQuad(data + (q * kQuadBytes - lock.offset), q, 0xFFF0F0F0);
      }
      ASSERT_EQ(vb->Unlock(), D3D_OK);
    }
    DrawQuads(vb, 4);
    EXPECT_EQ(Reds(4), c.reds) << c.what;
    vb->Release();
  }
}

TEST_F(GlResourceUploadTest,
       ATriangleListDrawnUnchangedDrawsTheSameOnceWeldedAndRewritesShowAtOnce) {
  // A 16 x 4 grid of 4-pixel cells over the whole target as a plain list (384 vertices over 85
  // corners), each corner's colour its own: drawn often enough it is drawn through indices.
  constexpr int kColumns = 16, kRows = 4;
  auto corner = [](int c, int r, int shade) {
    const D3DCOLOR colour = 0xFF000000u | (static_cast<D3DCOLOR>(shade + 8 * c) << 16) |
                            (static_cast<D3DCOLOR>(40 * r) << 8);
    return ScreenVertex{4.0f * c, 4.0f * r, 0.5f, 1, colour, 0, 0};
  };
  auto write = [&](IDirect3DVertexBuffer8* vb, int shade) {
    BYTE* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    auto* v = reinterpret_cast<ScreenVertex*>(data);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        for (auto [dc, dr] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}})
          *v++ = corner(c + dc, r + dr, shade);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
  };
  auto draw = [&](IDirect3DVertexBuffer8* vb) {
    gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    gl->BeginScene();
    gl->SetVertexShader(0x144);
    gl->SetStreamSource(0, vb, sizeof(ScreenVertex));
    EXPECT_EQ(gl->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kColumns * kRows * 2), D3D_OK);
    gl->SetStreamSource(0, nullptr, 0);
    gl->EndScene();
    gl.Present();
    std::vector<int> frame;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 64; ++x) frame.push_back(gl.Pixel(x, y).r * 256 + gl.Pixel(x, y).g);
    return frame;
  };
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(gl->CreateVertexBuffer(kColumns * kRows * 6 * sizeof(ScreenVertex), 0, 0x144,
                                   D3DPOOL_MANAGED, &vb),
            D3D_OK);
  write(vb, 0);
  const std::vector<int> first = draw(vb);
  const std::uint64_t weldedBefore = GlBackendCounters().weldedDraws;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(draw(vb), first) << "draw " << i;
  EXPECT_GT(GlBackendCounters().weldedDraws, weldedBefore) << "never drawn welded";

  write(vb, 100);  // every corner redder
  const std::vector<int> rewritten = draw(vb);
  EXPECT_NE(rewritten, first);
  EXPECT_EQ(rewritten[0] / 256, 100) << "the top left corner's red";
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(draw(vb), rewritten) << "draw " << i << " after the rewrite";
  vb->Release();
}

TEST_F(GlResourceUploadTest, LockOutsideTheBufferOrTwiceIsRefused) {
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(gl->CreateVertexBuffer(kQuadBytes, 0, 0x144, D3DPOOL_MANAGED, &vb), D3D_OK);
  BYTE* data = nullptr;
  EXPECT_EQ(vb->Lock(kQuadBytes, 1, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Lock(8, kQuadBytes, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  vb->Release();
}

// Every level of a mipmapped texture sampled before any was written reads zeros (black, alpha
// 0), not whatever the memory held; a written level shows its texels.
TEST_F(GlResourceUploadTest, UnwrittenTextureLevelsReadZero) {
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(gl->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  gl->SetTexture(0, tex);
  gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
  gl->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  gl->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  gl->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  gl->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(gl->CreateVertexBuffer(kQuadBytes, 0, 0x144, D3DPOOL_MANAGED, &vb), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  WriteQuad(data, 0, 0xFF404040);  // 16 pixels showing 64 texels: a smaller level is sampled
  vb->Unlock();
  DrawQuads(vb, 1);
  Rgba p = gl.Pixel(8, 8);
  EXPECT_EQ(p.r, 0x40);
  EXPECT_EQ(p.g, 0x40);
  EXPECT_EQ(p.b, 0x40);
  for (UINT level = 0; level < tex->GetLevelCount(); ++level) {
    D3DSURFACE_DESC desc{};
    tex->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT rect{};
    ASSERT_EQ(tex->LockRect(level, &rect, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(rect.pBits) + y * rect.Pitch);
      for (UINT x = 0; x < desc.Width; ++x) row[x] = 0xFF202020u;
    }
    tex->UnlockRect(level);
  }
  DrawQuads(vb, 1);
  p = gl.Pixel(8, 8);
  EXPECT_EQ(p.r, 0x60);
  gl->SetTexture(0, nullptr);
  tex->Release();
  vb->Release();
}

}  // namespace
