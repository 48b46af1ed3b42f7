/*
 * Turns an image file in memory, or plain size and format values, into a Direct3D 8 texture on the
 * caller's device. The file path first tries to take levels a prefetch has already prepared for
 * the same bytes and format, and otherwise prepares them on the calling thread. Both routes end in
 * CreateTextureFromPrepared, so they differ only in where the pixel work was done.
 */
#include "platform/d3dx8/texture_from_file.h"

#include <new>

#include "platform/d3dx8/d3dx8_results.h"
#include "platform/d3dx8/prepared_texture.h"
#include "platform/d3dx8/texture_prefetch.h"

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data,
                                            UINT dataSize, UINT width, UINT height, UINT mipLevels,
                                            DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* sourceInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture8** texture) {
  // The out pointer is checked alone and cleared before the other arguments, so a call rejected
  // for those still leaves the caller a null texture.
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (device == nullptr || data == nullptr || dataSize == 0) return D3DERR_INVALIDCALL;
  try {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    PreparedTexture prepared;
    // Prefetch workers prepare with default size, full chain, no colour key and the default
    // filter, so only a call wanting that same result may take their work.
    const bool prefetchable = IsDefault(width) && IsDefault(height) && IsDefault(mipLevels) &&
                              colorKey == 0 && filter != D3DX_FILTER_POINT &&
                              filter != D3DX_FILTER_NONE;
    // Taking removes the job from the prefetcher and may wait for a worker to finish it. A failed
    // preparation returns false and is repeated below, which yields its error code.
    if (prefetchable && TakePrefetchedTexture(bytes, dataSize, format, &prepared)) {
      const HRESULT hr =
          CreateTextureFromPrepared(device, usage, pool, &prepared, sourceInfo, texture);
      // Only D3DERR_NOTAVAILABLE falls through to a new preparation; success and other failures go
      // straight back.
      if (hr != D3DERR_NOTAVAILABLE) return hr;
      // Prepared for levels this device sizes otherwise: prepared again, for it.
      prepared = PreparedTexture{};
    }
    const HRESULT hr = PrepareTextureImage(bytes, dataSize, width, height, mipLevels, format,
                                           filter, colorKey, &prepared);
    if (FAILED(hr)) return hr;
    return CreateTextureFromPrepared(device, usage, pool, &prepared, sourceInfo, texture);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (device == nullptr) return D3DERR_INVALIDCALL;
  const UINT w = IsDefault(width) ? 256 : width;
  const UINT h = IsDefault(height) ? 256 : height;
  const UINT fullChain = FullChainLength(w, h);
  // A request longer than the chain is cut to it: 12 levels asked of a 256 x 256 texture become 9.
  const UINT levels = IsDefault(mipLevels) || mipLevels > fullChain ? fullChain : mipLevels;
  const D3DFORMAT f = format == D3DFMT_UNKNOWN ? D3DFMT_A8R8G8B8 : format;
  return device->CreateTexture(w, h, levels, usage, f, pool, texture);
}
