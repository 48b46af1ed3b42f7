/*
 * Implements buffers, textures and surfaces over plain byte vectors, so that code can lock, fill
 * and unlock them without graphics hardware. A flag per buffer or mip level pairs each lock with
 * an unlock: a second lock or an unmatched unlock fails, and both are logged. A surface taken from
 * a texture owns no pixels and passes its locks on to the texture, where the bytes and the flag
 * live. Such a surface keeps its texture alive, while the texture keeps only a plain pointer back,
 * which the surface has removed when it is destroyed.
 */
#include "platform/d3d8/trace/trace_resources.h"

#include <algorithm>

namespace {

// By the COM rule the returned pointer carries a new reference that the caller must release. A
// null device is still a success and gives a null pointer.
HRESULT ReturnDevice(IDirect3DDevice8* device, IDirect3DDevice8** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = device;
  if (device != nullptr) device->AddRef();
  return D3D_OK;
}

// Whole-buffer or in-range locks; size 0 means "to the end".
HRESULT LockRange(std::vector<BYTE>& bytes, bool& locked, UINT offset, UINT size, BYTE** data) {
  if (data == nullptr || locked) return D3DERR_INVALIDCALL;
  const std::size_t length = bytes.size();
  // Compares with the room left instead of adding offset and size, which could wrap; the offset
  // test comes first so the subtraction cannot go below zero. For 100 bytes and offset 60, size 40
  // fits and 41 fails. Offset 100 with size 0 is an allowed, empty range.
  if (offset > length || (size != 0 && static_cast<std::size_t>(size) > length - offset)) {
    return D3DERR_INVALIDCALL;
  }
  *data = bytes.data() + offset;
  // Set after all checks, so a refused lock leaves the buffer unlocked.
  locked = true;
  return D3D_OK;
}

}  // namespace

UINT FullMipChainLength(UINT width, UINT height) {
  UINT levels = 1;
  while (width > 1 || height > 1) {
    // The short side stays at 1 while the long side goes on halving: 8x2 gives 4x1, 2x1 and 1x1,
    // so four levels.
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    ++levels;
  }
  return levels;
}

// ---- vertex buffer ----

TraceVertexBuffer::TraceVertexBuffer(std::shared_ptr<TraceContext> context,
                                     IDirect3DDevice8* device, const D3DVERTEXBUFFER_DESC& desc)
    : TraceRefCounted(std::move(context), "VertexBuffer"),
      device_(device),
      desc_(desc),
      bytes_(desc.Size, 0) {}

HRESULT TraceVertexBuffer::GetDevice(IDirect3DDevice8** device) {
  return ReturnDevice(device_, device);
}

HRESULT TraceVertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  // Only the null and double-lock tests are made here; the range is left to LockRange, which runs
  // once Decide has accepted the call.
  HRESULT hr = locked_ || data == nullptr ? D3DERR_INVALIDCALL : D3D_OK;
  TraceCall call{"VertexBuffer::Lock", {id_, offset, size, flags}, {}, 0};
  hr = context_->Decide(call, hr);
  // The result is assigned to the log entry as well, since a bad range is found after Decide and
  // would otherwise be logged as a success.
  if (SUCCEEDED(hr)) hr = call.result = LockRange(bytes_, locked_, offset, size, data);
  context_->Record(std::move(call));
  return hr;
}

HRESULT TraceVertexBuffer::Unlock() {
  HRESULT hr =
      context_->Finish("VertexBuffer::Unlock", {id_}, locked_ ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    locked_ = false;
    // Counts successful unlocks only, so a test can tell how often the contents were filled.
    ++unlocks_;
  }
  return hr;
}

HRESULT TraceVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

// ---- index buffer ----

TraceIndexBuffer::TraceIndexBuffer(std::shared_ptr<TraceContext> context, IDirect3DDevice8* device,
                                   const D3DINDEXBUFFER_DESC& desc)
    : TraceRefCounted(std::move(context), "IndexBuffer"),
      device_(device),
      desc_(desc),
      bytes_(desc.Size, 0) {}

HRESULT TraceIndexBuffer::GetDevice(IDirect3DDevice8** device) {
  return ReturnDevice(device_, device);
}

HRESULT TraceIndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  HRESULT hr = locked_ || data == nullptr ? D3DERR_INVALIDCALL : D3D_OK;
  TraceCall call{"IndexBuffer::Lock", {id_, offset, size, flags}, {}, 0};
  hr = context_->Decide(call, hr);
  // As in the vertex buffer, a range failure has to replace the result in the log entry too.
  if (SUCCEEDED(hr)) hr = call.result = LockRange(bytes_, locked_, offset, size, data);
  context_->Record(std::move(call));
  return hr;
}

HRESULT TraceIndexBuffer::Unlock() {
  HRESULT hr =
      context_->Finish("IndexBuffer::Unlock", {id_}, locked_ ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) locked_ = false;
  return hr;
}

HRESULT TraceIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

WORD TraceIndexBuffer::Index(std::size_t i) const {
  // Tests the high byte, so a half index at the end of an odd-sized buffer is not read. A 6-byte
  // buffer has indexes 0 to 2; for 3, byte 7 is past the end and the result is 0, the same as a
  // stored 0.
  if (2 * i + 1 >= bytes_.size()) return 0;
  // Builds the value low byte first, whatever the host's byte order or alignment: bytes 34 12
  // (hex) give 0x1234.
  return static_cast<WORD>(bytes_[2 * i] | (bytes_[2 * i + 1] << 8));
}

// ---- surface ----

TraceSurface::TraceSurface(std::shared_ptr<TraceContext> context, IDirect3DDevice8* device,
                           TraceSurfaceKind kind, const D3DSURFACE_DESC& desc)
    : TraceRefCounted(std::move(context), "Surface"), device_(device), kind_(kind), desc_(desc) {}

// The texture must not be null and the level must exist, since the initialisers read both. The
// descriptor is a copy taken at this moment.
TraceSurface::TraceSurface(std::shared_ptr<TraceContext> context, TraceTexture* texture, UINT level)
    : TraceRefCounted(std::move(context), "Surface"),
      device_(texture->Device()),
      kind_(TraceSurfaceKind::kTextureLevel),
      desc_(texture->DescOf(level)),
      texture_(texture),
      level_(level) {
  // The lock methods and the destructor use the texture, so it must outlive this surface even if
  // the caller releases it first.
  texture_->Hold();
}

TraceSurface::~TraceSurface() {
  if (texture_ != nullptr) {
    // Must come before Drop, which may free the texture. Clearing the pointer makes the next
    // GetSurfaceLevel create a new surface instead of returning this one.
    texture_->ForgetSurface(level_);
    texture_->Drop();
  }
}

HRESULT TraceSurface::GetDevice(IDirect3DDevice8** device) { return ReturnDevice(device_, device); }

HRESULT TraceSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

HRESULT TraceSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  // Only the levels of ordinary textures hold lockable memory.
  if (kind_ != TraceSurfaceKind::kTextureLevel || (desc_.Usage & D3DUSAGE_RENDERTARGET) != 0) {
    return context_->Finish("Surface::LockRect", {id_, flags}, D3DERR_INVALIDCALL);
  }
  // The texture does the logging, so a lock through a surface appears as Texture::LockRect with
  // the texture's id; only refused ones appear under the surface's name.
  return texture_->LockRect(level_, locked, rect, flags);
}

HRESULT TraceSurface::UnlockRect() {
  if (kind_ != TraceSurfaceKind::kTextureLevel || (desc_.Usage & D3DUSAGE_RENDERTARGET) != 0) {
    return context_->Finish("Surface::UnlockRect", {id_}, D3DERR_INVALIDCALL);
  }
  return texture_->UnlockRect(level_);
}

// Changes the descriptor in place, so pointers to this surface stay good. Type, usage and pool are
// kept.
void TraceSurface::Resize(UINT width, UINT height, D3DFORMAT format,
                          D3DMULTISAMPLE_TYPE multiSample) {
  desc_.Width = width;
  desc_.Height = height;
  desc_.Format = format;
  desc_.MultiSampleType = multiSample;
  // Worked out from the new format and dimensions; the multisample type does not enter into it.
  desc_.Size = FormatLevelSize(format, width, height);
}

// ---- texture ----

TraceTexture::TraceTexture(std::shared_ptr<TraceContext> context, IDirect3DDevice8* device,
                           UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                           D3DPOOL pool)
    : TraceRefCounted(std::move(context), "Texture"),
      device_(device),
      usage_(usage),
      format_(format),
      pool_(pool) {
  const UINT full = FullMipChainLength(width, height);
  // Zero asks for the full chain and a larger request is cut down to it: for 256x256 the full
  // length is 9, so 0 and 12 both give 9 levels, and 3 gives 3.
  const UINT count = (levels == 0 || levels > full) ? full : levels;
  levels_.resize(count);
  for (UINT i = 0; i < count; ++i) {
    Level& level = levels_[i];
    level.width = width;
    level.height = height;
    level.pitch = FormatRowPitch(format, width);
    level.bytes.assign(FormatLevelSize(format, width, height), 0);
    // Stops halving at the configured size without ever enlarging a side. With 4, a width of 16
    // runs 16, 8, 4, 4, 4, while a width of 2 stays 2. A setting of 0 or 1 gives plain halving
    // down to 1.
    const UINT smallest = std::max(1u, context_->config.smallestTextureLevel);
    width = std::max({1u, std::min(smallest, width), width / 2});
    height = std::max({1u, std::min(smallest, height), height / 2});
  }
}

HRESULT TraceTexture::GetDevice(IDirect3DDevice8** device) { return ReturnDevice(device_, device); }

// Does not check the level: GetLevelDesc and GetSurfaceLevel do so before they get here.
D3DSURFACE_DESC TraceTexture::DescOf(UINT level) const {
  D3DSURFACE_DESC desc{};
  desc.Format = format_;
  desc.Type = D3DRTYPE_SURFACE;
  desc.Usage = usage_;
  desc.Pool = pool_;
  // Taken from the memory itself, so the descriptor always agrees with what a lock exposes.
  desc.Size = static_cast<UINT>(levels_[level].bytes.size());
  desc.MultiSampleType = D3DMULTISAMPLE_NONE;
  desc.Width = levels_[level].width;
  desc.Height = levels_[level].height;
  return desc;
}

HRESULT TraceTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (desc == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
  *desc = DescOf(level);
  return D3D_OK;
}

HRESULT TraceTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
  const bool valid = surface != nullptr && level < levels_.size();
  TraceCall call{"Texture::GetSurfaceLevel", {id_, level}, {}, 0};
  const HRESULT hr = context_->Decide(call, valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    // One surface object per level: handed out again (with a new reference) while it lives.
    Level& l = levels_[level];
    if (l.surface == nullptr) {
      // The first reference goes to the caller. The pointer kept in the level is not counted, as a
      // counted one would form a cycle with the surface's hold on this texture.
      l.surface = new TraceSurface(context_, this, level);
    } else {
      l.surface->Hold();
    }
    *surface = l.surface;
    // A repeated request logs the same id for as long as the surface lives, so a test can see that
    // it was shared.
    call.args.push_back(l.surface->TraceId());
  } else if (surface != nullptr) {
    *surface = nullptr;
  }
  context_->Record(std::move(call));
  return hr;
}

HRESULT TraceTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  // Only a whole level can be locked, so a rectangle is refused, as is any level of a render
  // target. The level is range-checked before it is used as an index.
  const bool valid = locked != nullptr && rect == nullptr && level < levels_.size() &&
                     !levels_[level].locked && (usage_ & D3DUSAGE_RENDERTARGET) == 0;
  const HRESULT hr = context_->Finish("Texture::LockRect", {id_, level, flags},
                                      valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    Level& l = levels_[level];
    // The flag belongs to the level, so different levels may be locked at the same time.
    l.locked = true;
    locked->Pitch = static_cast<INT>(l.pitch);
    // Points straight into the stored bytes, so what is written is still there at the next lock.
    locked->pBits = l.bytes.data();
  }
  return hr;
}

HRESULT TraceTexture::UnlockRect(UINT level) {
  // Needs no usage test: LockRect refuses render targets, so it never sets their flag.
  const bool valid = level < levels_.size() && levels_[level].locked;
  const HRESULT hr =
      context_->Finish("Texture::UnlockRect", {id_, level}, valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) levels_[level].locked = false;
  return hr;
}
