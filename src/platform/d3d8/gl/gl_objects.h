#pragma once
// The GL back end's objects: the Direct3D object, the device, and the resources. Resources keep
// a CPU copy that Unlock uploads (buffers until they stop changing, texture levels while they are
// locked), so managed resources never need re-creating; render targets and depth surfaces live
// only on the GPU.

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/gl/fixed_function_glsl.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "platform/d3d8/gl/gl_buffer_copy.h"
#include "platform/d3d8/gl/gl_state_cache.h"
#include "platform/d3d8/gl/zeroed_bytes.h"
#include "platform/d3d8/ref_counted.h"
#include "platform/d3d8/vertex_shader_tokens.h"

class GlDevice;

// A resource of a device. A device released before its resources orphans them: they keep
// answering (descriptions, CPU copies) but make no GL calls, since the context is gone.
class GlDeviceChild {
 public:
  virtual void Orphan() = 0;

 protected:
  ~GlDeviceChild() = default;
};

struct GlCaps {
  GLint maxTextureSize = 2048;
  GLint maxSamples = 0;
  bool s3tc = false;
  // The largest anisotropy a sampler may ask for; 1 when the context offers no anisotropic
  // filtering (GL 4.6 core or GL_EXT/ARB_texture_filter_anisotropic).
  GLfloat maxAnisotropy = 1;
  bool softwareRenderer = false;  // llvmpipe, softpipe or swrast
};

class GlDirect3D final : public RefCounted<IDirect3D8> {
 public:
  GlDirect3D(const GlBackendOptions& options, const GlCaps& caps);
  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) override;
  UINT GetAdapterModeCount(UINT adapter) override;
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                          D3DFORMAT backBufferFormat, BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                     BOOL windowed, D3DMULTISAMPLE_TYPE multiSample) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override;

  const GlBackendOptions& Options() const { return options_; }
  const GlCaps& Caps() const { return caps_; }
  D3DCAPS8 DeviceCaps() const;

 private:
  std::vector<D3DDISPLAYMODE> Modes(UINT adapter) const;
  GlBackendOptions options_;
  GlCaps caps_;
};

// A triangle list of a vertex buffer in welded form (welded_triangles.h), in GL buffers of its
// own.
struct GlWeldedList {
  UINT start = 0, count = 0, stride = 0;
  bool pays = false;  // merged enough vertices to be drawn this way
  GLuint vertices = 0, indices = 0;
  GLenum indexType = 0;
};

class GlVertexBuffer final : public RefCounted<IDirect3DVertexBuffer8>, public GlDeviceChild {
 public:
  void Orphan() override;
  GlVertexBuffer(GlDevice* device, const D3DVERTEXBUFFER_DESC& desc);
  ~GlVertexBuffer() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
  GLuint Name() const { return buffer_; }
  UINT Size() const { return desc_.Size; }
  // The CPU's copy of the contents; null once it was given up (reading it back costs a stall).
  const BYTE* CpuCopy() const {
    ZeroedBytes unused;
    return copy_.HoldsCopy() ? copy_.Contents(buffer_, unused) : nullptr;
  }
  // Sends what the GPU has not seen yet (a buffer drawn before it was ever unlocked).
  void Flush();

  // The welded form of the triangle list of `count` vertices from `start`, for a buffer drawn
  // unchanged a few times already (data that stays, like terrain); null while it still
  // changes, for short lists and where welding merges too little to pay. A write drops it.
  const GlWeldedList* WeldedList(UINT start, UINT count, UINT stride);

 private:
  void DropWeldedLists();

  GlDevice* device_;
  D3DVERTEXBUFFER_DESC desc_;
  GlBufferCopy copy_;
  GLuint buffer_ = 0;
  unsigned drawsSinceWrite_ = 0;
  std::vector<GlWeldedList> welded_;
};

class GlIndexBuffer final : public RefCounted<IDirect3DIndexBuffer8>, public GlDeviceChild {
 public:
  void Orphan() override;
  GlIndexBuffer(GlDevice* device, const D3DINDEXBUFFER_DESC& desc);
  ~GlIndexBuffer() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  GLuint Name() const { return buffer_; }
  UINT Size() const { return desc_.Size; }
  void Flush();

 private:
  GlDevice* device_;
  D3DINDEXBUFFER_DESC desc_;
  GlBufferCopy copy_;
  GLuint buffer_ = 0;
};

class GlTexture;

// A colour or depth image the device can render to or sample: a texture level, a renderbuffer
// (multisampled back buffer, depth surfaces), or the device's own back buffer.
class GlSurface final : public RefCounted<IDirect3DSurface8>, public GlDeviceChild {
 public:
  void Orphan() override;
  GlSurface(GlDevice* device, const D3DSURFACE_DESC& desc, GlTexture* texture, UINT level);
  ~GlSurface() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  // (Re)creates the GPU storage of a standalone surface.
  void Allocate();
  void Free();
  const D3DSURFACE_DESC& Desc() const { return desc_; }
  void SetDesc(const D3DSURFACE_DESC& desc) { desc_ = desc; }
  GlTexture* Texture() const { return texture_; }
  GLuint Renderbuffer() const { return renderbuffer_; }
  GLuint ColorTexture() const { return colorTexture_; }  // single-sample standalone colour
  bool IsDepth() const { return (desc_.Usage & D3DUSAGE_DEPTHSTENCIL) != 0; }

 private:
  GlDevice* device_;
  D3DSURFACE_DESC desc_;
  GlTexture* texture_;
  UINT level_;
  GLuint renderbuffer_ = 0;
  GLuint colorTexture_ = 0;
};

class GlTexture final : public RefCounted<IDirect3DTexture8>, public GlDeviceChild {
 public:
  void Orphan() override;
  GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
            D3DPOOL pool);
  ~GlTexture() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  GLuint Name() const { return texture_; }
  D3DSURFACE_DESC DescOf(UINT level) const;
  void ForgetSurface(UINT level) { levels_[level].surface = nullptr; }
  bool HasAlpha() const;
  // Gives the GPU the (zero) contents of levels never unlocked, before anything samples them.
  void UploadPendingLevels() {
    if (pendingLevels_ != 0) UploadUnwrittenLevels();
  }

 private:
  // A level's texels live on the GPU; the CPU holds them only while the level is locked (and
  // after the device is gone, when nothing else holds them).
  struct Level {
    UINT width = 0, height = 0, pitch = 0;
    ZeroedBytes bytes;  // empty unless locked or orphaned
    bool locked = false;
    bool uploaded = false;         // the GPU's storage holds the level's texels
    GlSurface* surface = nullptr;  // the surface holds a reference on the texture
  };
  UINT LevelSize(UINT level) const;
  void Upload(UINT level, const BYTE* texels);
  // The level's texels as the GPU holds them, into `bytes` (sized for the level).
  void ReadBack(UINT level, BYTE* bytes);
  void UploadUnwrittenLevels();

  GlDevice* device_;
  DWORD usage_;
  D3DFORMAT format_;
  D3DPOOL pool_;
  std::vector<Level> levels_;
  UINT pendingLevels_ = 0;  // levels whose GPU storage is still undefined
  GLuint texture_ = 0;
};

// Which GL internal format, client format and type hold a Direct3D format; false when none.
struct GlFormat {
  GLenum internalFormat = 0, format = 0, type = 0;
  bool compressed = false;
  bool opaque = false;  // X formats: alpha reads as 1
};
bool GlFormatOf(D3DFORMAT format, GlFormat& out);

UINT GlFullMipChainLength(UINT width, UINT height);
