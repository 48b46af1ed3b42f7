#pragma once
// Textures from file images in memory (JPEG, PNG, TGA, BMP) and plain textures for render
// targets, built on the device interface alone (CreateTexture, then LockRect per level), so
// they work on every device.

#include "platform/d3d8/d3d8.h"

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;

// Filters. Point (and none) take the nearest texel; every other choice averages (box).
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;

enum D3DXIMAGE_FILEFORMAT : DWORD {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
};

// What the file held.
struct D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;  // A8R8G8B8 with alpha, R8G8B8 for 24-bit files, X8R8G8B8 otherwise
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

// width, height 0 or D3DX_DEFAULT: the file's size. mipLevels 0 or D3DX_DEFAULT: a full chain
// down to 1 x 1, each level the box-filtered half of the one above. format D3DFMT_UNKNOWN: the
// file's own format (A8R8G8B8 when the file has alpha, X8R8G8B8 otherwise); any other format
// WriteTexels knows (16-bit, DXT1-DXT5 ...) is converted to. An explicit size resamples the
// image; a DXT texture's size is rounded up to whole blocks. colorKey (ARGB, 0 = none) makes
// matching texels transparent black. The palette is never written.
// Returns S_OK; D3DXERR_INVALIDDATA for an image no reader accepts; D3DERR_INVALIDCALL for a
// null argument or a format it cannot write; CreateTexture's or LockRect's failure as the
// device gave it (D3DERR_OUTOFVIDEOMEMORY stays itself); E_OUTOFMEMORY when memory runs out.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data,
                                            UINT dataSize, UINT width, UINT height, UINT mipLevels,
                                            DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* sourceInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture8** texture);

// An empty texture (a render target with D3DUSAGE_RENDERTARGET). width, height 0 or
// D3DX_DEFAULT: 256; mipLevels 0 or D3DX_DEFAULT: a full chain; format D3DFMT_UNKNOWN:
// A8R8G8B8. The device's failure is returned as it gave it.
HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture);
