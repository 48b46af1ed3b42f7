#include "platform/d3dx8/texture_from_file.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/d3dx8/d3dx8_results.h"
#include "platform/d3dx8/decoded_image.h"
#include "platform/d3dx8/image_resample.h"
#include "platform/d3dx8/pixel_formats.h"

namespace {

UINT FullChainLength(UINT width, UINT height) {
  UINT levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

bool IsDefault(UINT v) { return v == 0 || v == D3DX_DEFAULT; }

D3DXIMAGE_FILEFORMAT FileFormatOf(ImageFileType type) {
  switch (type) {
    case ImageFileType::kJpeg: return D3DXIFF_JPG;
    case ImageFileType::kPng: return D3DXIFF_PNG;
    case ImageFileType::kTga: return D3DXIFF_TGA;
    default: return D3DXIFF_BMP;
  }
}

// The format the file's pixels were stored in, as far as a texture cares.
D3DFORMAT SourceFormatOf(const std::uint8_t* data, std::size_t size, const DecodedImage& image,
                         ImageFileType type) {
  if (image.hasAlpha) return D3DFMT_A8R8G8B8;
  if (type == ImageFileType::kTga && size > 16 && data[16] == 24) return D3DFMT_R8G8B8;
  if (type == ImageFileType::kBmp && size > 29 && data[28] == 24) return D3DFMT_R8G8B8;
  if (type == ImageFileType::kBmp && size > 29 && data[28] == 8) return D3DFMT_P8;
  return D3DFMT_X8R8G8B8;
}

void ApplyColorKey(std::vector<std::uint8_t>& rgba, D3DCOLOR key) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const D3DCOLOR argb = D3DCOLOR_ARGB(rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]);
    if (argb == key) std::memset(&rgba[i], 0, 4);
  }
}

UINT RoundUpToBlock(UINT v) { return (v + 3) & ~3u; }

HRESULT FillLevels(IDirect3DTexture8* texture, D3DFORMAT format, std::vector<std::uint8_t> rgba,
                   UINT width, UINT height, bool pointFilter) {
  const DWORD levels = texture->GetLevelCount();
  for (DWORD level = 0; level < levels; ++level) {
    D3DSURFACE_DESC desc{};
    UINT levelWidth = width, levelHeight = height;
    if (SUCCEEDED(texture->GetLevelDesc(level, &desc))) {
      levelWidth = desc.Width;
      levelHeight = desc.Height;
    }
    if (levelWidth == 0 || levelHeight == 0) return D3DERR_INVALIDCALL;
    // Each level comes from the one above by the box filter; a device that sizes its levels
    // differently gets a resample instead.
    if (levelWidth != width || levelHeight != height) {
      if (levelWidth == (width > 1 ? width / 2 : 1) && levelHeight == (height > 1 ? height / 2 : 1))
        rgba = BoxHalve(rgba, width, height);
      else
        rgba = Resample(rgba, width, height, levelWidth, levelHeight, pointFilter);
      width = levelWidth;
      height = levelHeight;
    }
    D3DLOCKED_RECT locked{};
    HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (locked.pBits == nullptr || locked.Pitch <= 0 ||
        static_cast<UINT>(locked.Pitch) < FormatRowPitch(format, width)) {
      texture->UnlockRect(level);
      return D3DERR_INVALIDCALL;
    }
    const bool written = WriteTexels(format, rgba.data(), width, height,
                                     static_cast<std::uint8_t*>(locked.pBits),
                                     static_cast<std::size_t>(locked.Pitch));
    hr = texture->UnlockRect(level);
    if (!written) return D3DERR_INVALIDCALL;
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CreateFromImage(IDirect3DDevice8* device, const std::uint8_t* bytes, std::size_t size,
                        UINT width, UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, DWORD filter, D3DCOLOR colorKey,
                        D3DXIMAGE_INFO* sourceInfo, IDirect3DTexture8** texture) {
  DecodedImage image;
  const ImageFileType type = DetectImageFileType(bytes, size);
  if (!DecodeImage(bytes, size, image)) return D3DXERR_INVALIDDATA;

  if (sourceInfo) {
    sourceInfo->Width = image.width;
    sourceInfo->Height = image.height;
    sourceInfo->Depth = 1;
    sourceInfo->MipLevels = 1;
    sourceInfo->Format = SourceFormatOf(bytes, size, image, type);
    sourceInfo->ResourceType = D3DRTYPE_TEXTURE;
    sourceInfo->ImageFileFormat = FileFormatOf(type);
  }

  const D3DFORMAT target =
      format == D3DFMT_UNKNOWN ? (image.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8) : format;
  if (!CanWriteTexels(target)) return D3DERR_INVALIDCALL;
  UINT w = IsDefault(width) ? image.width : width;
  UINT h = IsDefault(height) ? image.height : height;
  if (IsCompressedFormat(target)) {
    w = RoundUpToBlock(w);
    h = RoundUpToBlock(h);
  }
  if (!ImageSizeAcceptable(w, h)) return D3DERR_INVALIDCALL;
  const UINT fullChain = FullChainLength(w, h);
  const UINT levels = IsDefault(mipLevels) || mipLevels > fullChain ? fullChain : mipLevels;

  std::vector<std::uint8_t> rgba = std::move(image.rgba);
  if (colorKey != 0) ApplyColorKey(rgba, colorKey);
  const bool point = filter == D3DX_FILTER_POINT || filter == D3DX_FILTER_NONE;
  if (w != image.width || h != image.height)
    rgba = Resample(rgba, image.width, image.height, w, h, point);

  IDirect3DTexture8* created = nullptr;
  HRESULT hr = device->CreateTexture(w, h, levels, usage, target, pool, &created);
  if (FAILED(hr)) return hr;
  if (created == nullptr) return D3DERR_INVALIDCALL;
  hr = FillLevels(created, target, std::move(rgba), w, h, point);
  if (FAILED(hr)) {
    created->Release();
    return hr;
  }
  *texture = created;
  return S_OK;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data,
                                            UINT dataSize, UINT width, UINT height,
                                            UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                            PALETTEENTRY* palette, IDirect3DTexture8** texture) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (device == nullptr || data == nullptr || dataSize == 0) return D3DERR_INVALIDCALL;
  try {
    return CreateFromImage(device, static_cast<const std::uint8_t*>(data), dataSize, width,
                           height, mipLevels, usage, format, pool, filter, colorKey, sourceInfo,
                           texture);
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
  const UINT levels = IsDefault(mipLevels) || mipLevels > fullChain ? fullChain : mipLevels;
  const D3DFORMAT f = format == D3DFMT_UNKNOWN ? D3DFMT_A8R8G8B8 : format;
  return device->CreateTexture(w, h, levels, usage, f, pool, texture);
}
