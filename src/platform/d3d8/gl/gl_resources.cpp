/*
 * Implements Direct3D 8 vertex buffers, index buffers, surfaces and textures on top of OpenGL
 * objects. A lock hands out CPU memory and the matching unlock sends it to the GPU, through copy_
 * for buffers and through Upload for texture levels. A surface either stands for one level of a
 * texture and forwards its locks there, or owns GPU storage made by Allocate. The classes share a
 * GlDevice, joining it with Adopt and leaving it with Disown. Orphan cuts that tie while the
 * context still exists, and from then on a null device_ turns their GL work off.
 */
#include <algorithm>
#include <cstring>

#include "platform/d3d8/gl/gl_counters.h"
#include "platform/d3d8/gl/gl_device.h"
#include "platform/d3d8/gl/welded_triangles.h"

namespace {

// Serves the GetDevice methods. The caller receives a reference of its own and has to release it.
// After Orphan the stored device is null, so the call fails and leaves the output unwritten.
HRESULT ReturnDevice(GlDevice* device, IDirect3DDevice8** out) {
  if (out == nullptr || device == nullptr) return D3DERR_INVALIDCALL;
  device->AddRef();
  *out = device;
  return D3D_OK;
}

}  // namespace

// Halves both sides, rounding down and holding the shorter one at 1, until the size is 1x1. For
// 256x64 the loop runs 8 times, with the height staying at 1 for the last two, and the result is
// 9.
UINT GlFullMipChainLength(UINT width, UINT height) {
  UINT levels = 1;
  while (width > 1 || height > 1) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    ++levels;
  }
  return levels;
}

// Gives the GL storage format and the transfer layout for a Direct3D format, with flags for block
// compression and for an alpha that must read as 1. An unlisted format returns false and leaves f
// value-initialised.
bool GlFormatOf(D3DFORMAT format, GlFormat& f) {
  f = GlFormat{};
  switch (format) {
    case D3DFMT_A8R8G8B8: f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false}; return true;
    case D3DFMT_X8R8G8B8: f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, true}; return true;
    case D3DFMT_R5G6B5: f = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, true}; return true;
    case D3DFMT_X1R5G5B5:
      // The _REV types put the first component in the lowest bits, so GL_BGRA takes blue from bits
      // 0 to 4 and alpha from bit 15, which is where Direct3D keeps them.
      f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, true};
      return true;
    case D3DFMT_A1R5G5B5:
      f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false};
      return true;
    case D3DFMT_A4R4G4B4:
      f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, false};
      return true;
    case D3DFMT_X4R4G4B4:
      f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, true};
      return true;
    case D3DFMT_DXT1: f = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, false}; return true;
    // DXT2 and DXT3 share one block layout and differ only in whether colour is premultiplied by
    // alpha, so one GL format holds both. The same goes for DXT4 and DXT5.
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: f = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, false}; return true;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: f = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, false}; return true;
    default: return false;
  }
}

// ---- buffers ----

GlVertexBuffer::GlVertexBuffer(GlDevice* device, const D3DVERTEXBUFFER_DESC& desc)
    : device_(device), desc_(desc), copy_(desc.Size) {
  device_->Adopt(this);
  GLC(glGenBuffers(1, &buffer_));  // storage comes with the first upload
}

// An orphaned buffer has no GL names left, hence the early return. Otherwise the vertex arrays
// that mention the buffer go before its name is deleted, since GL may give that name to the next
// buffer.
GlVertexBuffer::~GlVertexBuffer() {
  if (device_ == nullptr) return;
  device_->MakeCurrent();
  DropWeldedLists();
  device_->DropVertexArraysOf(buffer_);
  GLC(glDeleteBuffers(1, &buffer_));
  device_->Disown(this);
}

// Once device_ is null, Flush, WeldedList and the destructor return early, while Lock and Unlock
// go on working with the CPU copy. Restore has to run first because it still needs the buffer's
// name.
void GlVertexBuffer::Orphan() {
  copy_.Restore(buffer_);  // the context is still current: the contents come back before it goes
  device_ = nullptr;
  buffer_ = 0;
  welded_.clear();  // their names went with the context
}

// Uploads only when writes are pending, so calling it again without a new write costs no GL work.
void GlVertexBuffer::Flush() {
  if (device_ == nullptr || !copy_.Pending()) return;
  device_->MakeCurrent();
  copy_.Upload(buffer_);
}

HRESULT GlVertexBuffer::GetDevice(IDirect3DDevice8** device) {
  return ReturnDevice(device_, device);
}

HRESULT GlVertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD) {
  ++GlBackendCounters().deviceCalls;
  if (device_ != nullptr) device_->MakeCurrent();
  const HRESULT hr = copy_.Lock(buffer_, offset, size, data);
  if (SUCCEEDED(hr)) {
    // What is welded may be about to change.
    DropWeldedLists();
    // Starts the wait for welding again. A buffer that is locked before enough unchanged draws
    // have passed never pays for the welding pass.
    drawsSinceWrite_ = 0;
  }
  return hr;
}

namespace {
// Welding a list costs a pass over it and two buffers: only for lists long enough, of buffers
// drawn unchanged this many times, merging at least a quarter of the vertices.
constexpr UINT kWeldMinVertices = 300;
constexpr unsigned kWeldAfterDraws = 3;
constexpr std::size_t kWeldedListsPerBuffer = 8;
}  // namespace

// Returns an indexed version of the triangle list at this range, or null when the caller should
// draw the list as it is. The result points into welded_, so it must not be kept past a Lock,
// which empties that container.
const GlWeldedList* GlVertexBuffer::WeldedList(UINT start, UINT count, UINT stride) {
  if (device_ == nullptr || count < kWeldMinVertices || stride == 0) return nullptr;
  for (const GlWeldedList& list : welded_) {
    if (list.start == start && list.count == count && list.stride == stride)
      return list.pays ? &list : nullptr;
  }
  // The count belongs to the buffer, not to the range. The first three requests after a write
  // raise it from 0 to 3 and return null, and the fourth goes on to weld.
  if (drawsSinceWrite_ < kWeldAfterDraws) {
    ++drawsSinceWrite_;
    return nullptr;
  }
  // Ranges that did not pay take up places here as well.
  if (welded_.size() >= kWeldedListsPerBuffer) return nullptr;  // ranges that keep moving
  // The sum is done in 64 bits so that large values cannot wrap and pass the test. With start 100,
  // count 300 and stride 32 the range ends at byte 12800, which must lie within the copy.
  if ((static_cast<std::uint64_t>(start) + count) * stride > copy_.Size()) return nullptr;
  GlWeldedList list;
  list.start = start;
  list.count = count;
  list.stride = stride;
  device_->MakeCurrent();
  ZeroedBytes scratch;
  const BYTE* contents = copy_.Contents(buffer_, scratch);
  const WeldedTriangles welded =
      WeldTriangleList(contents + static_cast<std::size_t>(start) * stride, count, stride);
  // Integer form of "at most three quarters remain". For 300 vertices, 225 unique ones pay (900 <=
  // 900) and 226 do not (904 > 900).
  list.pays =
      static_cast<std::uint64_t>(welded.uniqueCount) * 4 <= static_cast<std::uint64_t>(count) * 3;
  if (list.pays) {
    device_->MakeCurrent();
    GLuint names[2] = {0, 0};
    GLC(glGenBuffers(2, names));
    list.vertices = names[0];
    list.indices = names[1];
    // Both go through the array target, so no vertex array's element binding changes.
    GLC(glBindBuffer(GL_ARRAY_BUFFER, list.vertices));
    GLC(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(welded.vertices.size()),
                     welded.vertices.data(), GL_STATIC_DRAW));
    GLC(glBindBuffer(GL_ARRAY_BUFFER, list.indices));
    // With 65536 unique vertices the highest index is 65535, the last that fits in 16 bits. One
    // more vertex needs 32-bit indices.
    if (welded.uniqueCount <= 0x10000u) {
      const std::vector<std::uint16_t> shorts(welded.indices.begin(), welded.indices.end());
      list.indexType = GL_UNSIGNED_SHORT;
      GLC(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shorts.size() * 2), shorts.data(),
                       GL_STATIC_DRAW));
    } else {
      list.indexType = GL_UNSIGNED_INT;
      GLC(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(welded.indices.size() * 4),
                       welded.indices.data(), GL_STATIC_DRAW));
    }
  }
  // A list that does not pay is stored too, so the next request for the same range finds the
  // answer without welding again.
  welded_.push_back(list);
  return welded_.back().pays ? &welded_.back() : nullptr;
}

// Only lists that pay own GL buffers. With no device the names are already gone with the context,
// so the records are just cleared.
void GlVertexBuffer::DropWeldedLists() {
  if (device_ != nullptr) {
    for (const GlWeldedList& list : welded_) {
      if (!list.pays) continue;
      device_->MakeCurrent();
      device_->DropVertexArraysOf(list.vertices);
      device_->DropVertexArraysOf(list.indices);
      const GLuint names[2] = {list.vertices, list.indices};
      GLC(glDeleteBuffers(2, names));
    }
  }
  welded_.clear();
}

// A failed unlock uploads nothing. After a good one the data goes to the GPU at once, if there is
// still a device to take it.
HRESULT GlVertexBuffer::Unlock() {
  ++GlBackendCounters().deviceCalls;
  const HRESULT hr = copy_.Unlock();
  if (FAILED(hr)) return hr;
  Flush();
  return D3D_OK;
}

HRESULT GlVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

GlIndexBuffer::GlIndexBuffer(GlDevice* device, const D3DINDEXBUFFER_DESC& desc)
    : device_(device), desc_(desc), copy_(desc.Size) {
  GLC(glGenBuffers(1, &buffer_));
  device_->Adopt(this);
}

// Vertex arrays record their element buffer as well, so those naming this one are dropped before
// the name becomes free for reuse.
GlIndexBuffer::~GlIndexBuffer() {
  if (device_ == nullptr) return;
  device_->MakeCurrent();
  device_->DropVertexArraysOf(buffer_);
  GLC(glDeleteBuffers(1, &buffer_));
  device_->Disown(this);
}

// Follows the same order as the vertex buffer: contents first, while the name is still valid, then
// the device and the name.
void GlIndexBuffer::Orphan() {
  copy_.Restore(buffer_);
  device_ = nullptr;
  buffer_ = 0;
}

void GlIndexBuffer::Flush() {
  if (device_ == nullptr || !copy_.Pending()) return;
  device_->MakeCurrent();
  copy_.Upload(buffer_);
}

HRESULT GlIndexBuffer::GetDevice(IDirect3DDevice8** device) {
  return ReturnDevice(device_, device);
}

HRESULT GlIndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD) {
  ++GlBackendCounters().deviceCalls;
  if (device_ != nullptr) device_->MakeCurrent();
  return copy_.Lock(buffer_, offset, size, data);
}

HRESULT GlIndexBuffer::Unlock() {
  ++GlBackendCounters().deviceCalls;
  const HRESULT hr = copy_.Unlock();
  if (FAILED(hr)) return hr;
  Flush();
  return D3D_OK;
}

HRESULT GlIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

// ---- surfaces ----

GlSurface::GlSurface(GlDevice* device, const D3DSURFACE_DESC& desc, GlTexture* texture, UINT level)
    : device_(device), desc_(desc), texture_(texture), level_(level) {
  // This reference keeps the texture alive for as long as one of its level surfaces exists. The
  // destructor gives it back.
  if (texture_ != nullptr) texture_->AddRef();
  device_->Adopt(this);
}

// Free needs device_, so it runs before the surface leaves the device. The texture must forget
// this surface before Release, because that call may destroy the texture.
GlSurface::~GlSurface() {
  Free();
  if (device_ != nullptr) device_->Disown(this);
  if (texture_ != nullptr) {
    texture_->ForgetSurface(level_);
    texture_->Release();
  }
}

void GlSurface::Orphan() {
  device_ = nullptr;
  renderbuffer_ = colorTexture_ = 0;
}

// Makes storage for a standalone surface; a texture level already has its storage in the texture.
// Earlier storage is freed first, so a repeated call replaces it and loses its contents.
void GlSurface::Allocate() {
  if (texture_ != nullptr || device_ == nullptr) return;
  Free();
  device_->MakeCurrent();
  // The enum's value is the sample count: D3DMULTISAMPLE_4_SAMPLES gives 4, while
  // D3DMULTISAMPLE_NONE is 0 and asks for single-sampled storage.
  const GLsizei samples =
      desc_.MultiSampleType >= 2 ? static_cast<GLsizei>(desc_.MultiSampleType) : 0;
  if (IsDepth()) {
    GLenum internal = GL_DEPTH_COMPONENT24;
    if (desc_.Format == D3DFMT_D16 || desc_.Format == D3DFMT_D16_LOCKABLE)
      internal = GL_DEPTH_COMPONENT16;
    if (desc_.Format == D3DFMT_D32) internal = GL_DEPTH_COMPONENT32F;
    // Any format with stencil bits gets the packed 24/8 layout, so D15S1 receives more depth and
    // stencil bits than it asks for.
    if (desc_.Format == D3DFMT_D24S8 || desc_.Format == D3DFMT_D24X4S4 ||
        desc_.Format == D3DFMT_D15S1) {
      internal = GL_DEPTH24_STENCIL8;
    }
    GLC(glGenRenderbuffers(1, &renderbuffer_));
    GLC(glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_));
    // A sample count of 0 makes this the same as plain renderbuffer storage, so one call covers
    // both cases.
    GLC(glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal,
                                         static_cast<GLsizei>(desc_.Width),
                                         static_cast<GLsizei>(desc_.Height)));
  } else if (samples > 0) {
    GLC(glGenRenderbuffers(1, &renderbuffer_));
    GLC(glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_));
    GLC(glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8,
                                         static_cast<GLsizei>(desc_.Width),
                                         static_cast<GLsizei>(desc_.Height)));
  } else {
    // Single-sampled colour goes into a texture, not a renderbuffer, so that it can also be
    // sampled. It is stored as RGBA8 whatever the described format, and its contents are undefined
    // until something is drawn.
    GLC(glGenTextures(1, &colorTexture_));
    device_->Cache().SelectTexture(0, colorTexture_);
    GLC(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(desc_.Width),
                     static_cast<GLsizei>(desc_.Height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
  }
}

void GlSurface::Free() {
  if (device_ == nullptr || (renderbuffer_ == 0 && colorTexture_ == 0)) return;
  device_->MakeCurrent();
  if (renderbuffer_ != 0) GLC(glDeleteRenderbuffers(1, &renderbuffer_));
  if (colorTexture_ != 0) {
    // Unit 0 is cleared through the cache so that its record there does not keep a name that is
    // about to be deleted.
    device_->Cache().SelectTexture(0, 0);
    GLC(glDeleteTextures(1, &colorTexture_));
  }
  renderbuffer_ = colorTexture_ = 0;
}

HRESULT GlSurface::GetDevice(IDirect3DDevice8** device) { return ReturnDevice(device_, device); }

HRESULT GlSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

// Only levels of ordinary textures can be locked. Standalone surfaces and render targets have no
// CPU copy to hand out.
HRESULT GlSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (texture_ == nullptr || (desc_.Usage & D3DUSAGE_RENDERTARGET) != 0) return D3DERR_INVALIDCALL;
  return texture_->LockRect(level_, locked, rect, flags);
}

HRESULT GlSurface::UnlockRect() {
  if (texture_ == nullptr || (desc_.Usage & D3DUSAGE_RENDERTARGET) != 0) return D3DERR_INVALIDCALL;
  return texture_->UnlockRect(level_);
}

// ---- textures ----

GlTexture::GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage,
                     D3DFORMAT format, D3DPOOL pool)
    : device_(device), usage_(usage), format_(format), pool_(pool) {
  const UINT full = GlFullMipChainLength(width, height);
  // Zero asks for the full chain, and a larger request is cut to it because glTexStorage2D rejects
  // more levels than the size allows. For 256x64, requests of 0 and 20 both give 9, and 4 stays 4.
  const UINT count = (levels == 0 || levels > full) ? full : levels;
  levels_.resize(count);
  GlFormat f;
  GlFormatOf(format, f);
  device_->Adopt(this);
  GLC(glGenTextures(1, &texture_));
  device_->Cache().SelectTexture(0, texture_);
  // One immutable allocation for the whole chain: the driver lays out and clears its storage
  // once instead of once a level. GPU storage starts undefined and a level reads zeros until its
  // first upload (at its Unlock, or zeros before the first draw that samples it).
  const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
  GLC(glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(count),
                     renderTarget ? GL_RGBA8 : f.internalFormat, static_cast<GLsizei>(width),
                     static_cast<GLsizei>(height)));
  for (UINT i = 0; i < count; ++i) {
    Level& l = levels_[i];
    l.width = width;
    l.height = height;
    l.pitch = FormatRowPitch(format, width);
    if (renderTarget) {
      // Counting these levels as uploaded also keeps UploadUnwrittenLevels from writing zeros over
      // what was drawn.
      l.uploaded = true;  // render targets live on the GPU only
    } else {
      ++pendingLevels_;
    }
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
  }
  GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(count - 1)));
  if (f.opaque || (usage & D3DUSAGE_RENDERTARGET) != 0) {
    // X formats and render targets (whose alpha the scene never meant) read alpha as 1.
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE));
  }
}

GlTexture::~GlTexture() {
  if (device_ == nullptr) return;
  device_->MakeCurrent();
  // Without this the cache could take a new texture with the same name for one already bound and
  // skip the bind.
  device_->Cache().ForgetTexture(texture_);
  GLC(glDeleteTextures(1, &texture_));
  device_->Disown(this);
}

void GlTexture::Orphan() {
  // The context is still current: what only the GPU holds comes back before it goes.
  for (UINT level = 0; level < levels_.size(); ++level) {
    Level& l = levels_[level];
    // Skips levels that were never uploaded, since a later lock makes zeros for them, and levels
    // that still have a CPU copy, such as locked ones. ReadBack needs device_ and texture_, so
    // both are cleared only after the loop.
    if (!l.uploaded || l.bytes.data() != nullptr || (usage_ & D3DUSAGE_RENDERTARGET) != 0) continue;
    l.bytes = ZeroedBytes(LevelSize(level));
    ReadBack(level, l.bytes.data());
  }
  device_ = nullptr;
  texture_ = 0;
}

UINT GlTexture::LevelSize(UINT level) const {
  return FormatLevelSize(format_, levels_[level].width, levels_[level].height);
}

// Agrees with the swizzle set in the constructor: opaque formats and render targets sample alpha
// as 1 and so report none. DXT1 reports alpha whatever its blocks contain.
bool GlTexture::HasAlpha() const {
  GlFormat f;
  return GlFormatOf(format_, f) && !f.opaque && (usage_ & D3DUSAGE_RENDERTARGET) == 0;
}

HRESULT GlTexture::GetDevice(IDirect3DDevice8** device) { return ReturnDevice(device_, device); }

// Does not check the level, so callers test the range first.
D3DSURFACE_DESC GlTexture::DescOf(UINT level) const {
  D3DSURFACE_DESC d{};
  d.Format = format_;
  d.Type = D3DRTYPE_SURFACE;
  d.Usage = usage_;
  d.Pool = pool_;
  d.Size = FormatLevelSize(format_, levels_[level].width, levels_[level].height);
  d.MultiSampleType = D3DMULTISAMPLE_NONE;
  d.Width = levels_[level].width;
  d.Height = levels_[level].height;
  return d;
}

HRESULT GlTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (desc == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
  *desc = DescOf(level);
  return D3D_OK;
}

HRESULT GlTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
  ++GlBackendCounters().deviceCalls;
  if (surface == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
  Level& l = levels_[level];
  // A level has at most one surface object at a time. The first request creates it and later ones
  // add a reference to it. An orphaned texture can hand out an existing surface but cannot make a
  // new one.
  if (l.surface == nullptr) {
    if (device_ == nullptr) return D3DERR_INVALIDCALL;
    l.surface = new GlSurface(device_, DescOf(level), this, level);
  } else {
    l.surface->AddRef();
  }
  *surface = l.surface;
  return D3D_OK;
}

HRESULT GlTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
  ++GlBackendCounters().deviceCalls;
  // Whole levels only: a partial rectangle is refused, as is a second lock of the same level
  // before its unlock.
  if (locked == nullptr || rect != nullptr || level >= levels_.size() || levels_[level].locked ||
      (usage_ & D3DUSAGE_RENDERTARGET) != 0) {
    return D3DERR_INVALIDCALL;
  }
  Level& l = levels_[level];
  // The CPU copy exists only when needed. A level never uploaded starts as zeros; an uploaded one
  // is read back, so a caller that changes part of it keeps the rest.
  if (l.bytes.data() == nullptr) {
    l.bytes = ZeroedBytes(LevelSize(level));
    if (l.uploaded) ReadBack(level, l.bytes.data());
  }
  l.locked = true;
  locked->Pitch = static_cast<INT>(l.pitch);
  locked->pBits = l.bytes.data();
  return D3D_OK;
}

HRESULT GlTexture::UnlockRect(UINT level) {
  ++GlBackendCounters().deviceCalls;
  if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
  Level& l = levels_[level];
  l.locked = false;
  if (device_ == nullptr) return D3D_OK;  // orphaned: the CPU copy is all there is
  // The whole level is sent, as the lock does not record which texels changed.
  Upload(level, l.bytes.data());
  l.bytes.ReleaseOffThread();  // the GPU holds it now; a later lock reads it back
  return D3D_OK;
}

// Gives defined contents to levels nobody has written. Each goes through Upload, which also brings
// pendingLevels_ down.
void GlTexture::UploadUnwrittenLevels() {
  for (UINT level = 0; level < levels_.size(); ++level) {
    if (levels_[level].uploaded) continue;
    const ZeroedBytes zeros(LevelSize(level));
    Upload(level, zeros.data());
  }
}

void GlTexture::Upload(UINT level, const BYTE* texels) {
  if (device_ == nullptr) return;
  device_->MakeCurrent();
  Level& l = levels_[level];
  // The flag makes each level count once, so later uploads of the same level leave pendingLevels_
  // alone.
  if (!l.uploaded) {
    l.uploaded = true;
    --pendingLevels_;
  }
  GlFormat f;
  GlFormatOf(format_, f);
  device_->Cache().SelectTexture(0, texture_);
  if (f.compressed) {
    GLC(glCompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0,
                                  static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height),
                                  f.internalFormat, static_cast<GLsizei>(LevelSize(level)),
                                  texels));
  } else {
    // Rows are packed without padding. A level one texel wide in a 16-bit format has 2-byte rows,
    // where GL's default alignment of 4 would step 4 bytes and read past the data.
    GLC(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    GLC(glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0,
                        static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height), f.format,
                        f.type, texels));
  }
}

// Fills bytes with the level in the layout Upload takes, so a lock can pass it straight to the
// caller. The buffer must hold LevelSize bytes.
void GlTexture::ReadBack(UINT level, BYTE* bytes) {
  if (device_ == nullptr) return;
  device_->MakeCurrent();
  GlFormat f;
  GlFormatOf(format_, f);
  device_->Cache().SelectTexture(0, texture_);
  if (f.compressed) {
    GLC(glGetCompressedTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), bytes));
  } else {
    GLC(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GLC(glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), f.format, f.type, bytes));
  }
}
