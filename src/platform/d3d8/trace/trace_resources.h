#pragma once
// Trace buffers, textures and surfaces: real memory behind every Lock, lock bookkeeping, and
// their descriptions. Textures keep every mip level; a surface is one texture level, a
// depth-stencil surface, or one of the device's own back buffer and depth buffer.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/trace/trace_context.h"

class TraceTexture;

class TraceVertexBuffer final : public TraceRefCounted<IDirect3DVertexBuffer8> {
 public:
  TraceVertexBuffer(std::shared_ptr<TraceContext> context, IDirect3DDevice8* device,
                    const D3DVERTEXBUFFER_DESC& desc);
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

  const std::vector<BYTE>& Bytes() const { return bytes_; }
  const D3DVERTEXBUFFER_DESC& Desc() const { return desc_; }
  bool IsLocked() const { return locked_; }
  int UnlockCount() const { return unlocks_; }

 private:
  IDirect3DDevice8* device_;
  D3DVERTEXBUFFER_DESC desc_;
  std::vector<BYTE> bytes_;
  bool locked_ = false;
  int unlocks_ = 0;
};

class TraceIndexBuffer final : public TraceRefCounted<IDirect3DIndexBuffer8> {
 public:
  TraceIndexBuffer(std::shared_ptr<TraceContext> context, IDirect3DDevice8* device,
                   const D3DINDEXBUFFER_DESC& desc);
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

  const std::vector<BYTE>& Bytes() const { return bytes_; }
  const D3DINDEXBUFFER_DESC& Desc() const { return desc_; }
  bool IsLocked() const { return locked_; }
  // The 16-bit index at position i (0 past the end).
  WORD Index(std::size_t i) const;

 private:
  IDirect3DDevice8* device_;
  D3DINDEXBUFFER_DESC desc_;
  std::vector<BYTE> bytes_;
  bool locked_ = false;
};

enum class TraceSurfaceKind { kTextureLevel, kDepthStencil, kBackBuffer, kAutoDepth };

class TraceSurface final : public TraceRefCounted<IDirect3DSurface8> {
 public:
  // A standalone surface (depth-stencil, back buffer or automatic depth buffer).
  TraceSurface(std::shared_ptr<TraceContext> context, IDirect3DDevice8* device,
               TraceSurfaceKind kind, const D3DSURFACE_DESC& desc);
  // Level `level` of `texture`; the surface holds a reference on the texture.
  TraceSurface(std::shared_ptr<TraceContext> context, TraceTexture* texture, UINT level);
  ~TraceSurface() override;

  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  TraceSurfaceKind Kind() const { return kind_; }
  const D3DSURFACE_DESC& Desc() const { return desc_; }
  TraceTexture* Texture() const { return texture_; }
  UINT Level() const { return level_; }
  void Resize(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample);

 private:
  IDirect3DDevice8* device_;
  TraceSurfaceKind kind_;
  D3DSURFACE_DESC desc_{};
  TraceTexture* texture_ = nullptr;
  UINT level_ = 0;
};

class TraceTexture final : public TraceRefCounted<IDirect3DTexture8> {
 public:
  TraceTexture(std::shared_ptr<TraceContext> context, IDirect3DDevice8* device, UINT width,
               UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  struct Level {
    UINT width = 0, height = 0, pitch = 0;
    std::vector<BYTE> bytes;
    bool locked = false;
    TraceSurface* surface = nullptr;  // not a reference: the surface holds the texture
  };
  const Level& LevelAt(UINT level) const { return levels_[level]; }
  D3DSURFACE_DESC DescOf(UINT level) const;
  D3DFORMAT Format() const { return format_; }
  DWORD Usage() const { return usage_; }
  D3DPOOL Pool() const { return pool_; }
  IDirect3DDevice8* Device() const { return device_; }
  void ForgetSurface(UINT level) { levels_[level].surface = nullptr; }

 private:
  IDirect3DDevice8* device_;
  DWORD usage_;
  D3DFORMAT format_;
  D3DPOOL pool_;
  std::vector<Level> levels_;
};

// The number of levels a full chain from width x height down to 1 x 1 has.
UINT FullMipChainLength(UINT width, UINT height);
