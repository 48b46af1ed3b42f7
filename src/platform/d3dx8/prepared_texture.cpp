#include "platform/d3dx8/prepared_texture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3dx8/alpha_coverage.h"
#include "platform/d3dx8/d3dx8_results.h"
#include "platform/d3dx8/decoded_image.h"
#include "platform/d3dx8/image_resample.h"
#include "platform/d3dx8/parallel_for.h"
#include "platform/d3dx8/pixel_formats.h"
#include "platform/os/background_release.h"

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

namespace {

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

// Conversion is handed out in bands of about this many texels, rows of blocks kept whole.
constexpr std::uint64_t kTexelsPerBand = 16384;

// The sizes of a full box-filter chain from w x h, `levels` long.
std::vector<LevelSize> HalvingSizes(UINT w, UINT h, UINT levels) {
  std::vector<LevelSize> sizes;
  for (UINT level = 0; level < levels; ++level) {
    sizes.push_back({w, h});
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return sizes;
}

// The sizes the device gave the texture's levels; empty when a level has no size.
std::vector<LevelSize> DeviceSizes(IDirect3DTexture8* texture, UINT w, UINT h) {
  std::vector<LevelSize> sizes;
  const DWORD levels = texture->GetLevelCount();
  for (DWORD level = 0; level < levels; ++level) {
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(texture->GetLevelDesc(level, &desc))) {
      w = desc.Width;
      h = desc.Height;
    }
    if (w == 0 || h == 0) return {};
    sizes.push_back({w, h});
  }
  return sizes;
}

// Every level's RGBA texels: each from the one above by the box filter where it is the half of
// it; a device that sizes its levels differently gets a resample instead. A cut-out's levels
// then take the alpha distribution of level 0 (alpha_coverage.h).
std::vector<ChainLevel> BuildChain(std::vector<std::uint8_t> rgba, UINT width, UINT height,
                                   const std::vector<LevelSize>& sizes, bool pointFilter) {
  std::vector<ChainLevel> chain(sizes.size());
  for (std::size_t level = 0; level < sizes.size(); ++level) {
    const UINT w = sizes[level].width, h = sizes[level].height;
    ChainLevel& l = chain[level];
    const std::vector<std::uint8_t>& above = level == 0 ? rgba : chain[level - 1].rgba;
    if (w == width && h == height)
      l.rgba = level == 0 ? std::move(rgba) : above;
    else if (w == (width > 1 ? width / 2 : 1) && h == (height > 1 ? height / 2 : 1))
      l.rgba = BoxHalve(above, width, height);
    else
      l.rgba = Resample(above, width, height, w, h, pointFilter);
    l.width = width = w;
    l.height = height = h;
  }
  // A cut-out's smaller levels keep the full image's coverage; the box filter above only ranks
  // their texels.
  if (chain.size() > 1 && IsAlphaCutOut(chain[0].rgba))
    for (std::size_t level = 1; level < chain.size(); ++level)
      MatchAlphaDistribution(chain[0].rgba, chain[level].rgba, chain[level].width,
                             chain[level].height);
  return chain;
}

// Every level converted to the format at once, in bands of rows spread over the cores: a
// band's bytes depend only on its own rows, so the result is that of converting level by level.
bool ConvertChain(D3DFORMAT format, std::vector<ChainLevel>& chain) {
  struct RowBand {
    std::size_t level;
    UINT firstRow, endRow;
  };
  const UINT rowUnit = IsCompressedFormat(format) ? 4 : 1;
  // A four-byte format's texel takes the place of its RGBA one: converted where it lies, no
  // second buffer of the level's size to map, fill and give back (each band writes only the
  // bytes it has read).
  const bool inPlace = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
  std::vector<RowBand> bands;
  for (std::size_t level = 0; level < chain.size(); ++level) {
    ChainLevel& l = chain[level];
    l.pitch = FormatRowPitch(format, l.width);
    l.rows = (l.height + rowUnit - 1) / rowUnit;
    if (inPlace && l.rgba.size() == static_cast<std::size_t>(l.pitch) * l.rows)
      l.texels = std::move(l.rgba);
    else
      l.texels.resize(static_cast<std::size_t>(l.pitch) * l.rows);
    const std::uint64_t unitTexels = static_cast<std::uint64_t>(l.width) * rowUnit;
    const UINT unitsPerBand =
        static_cast<UINT>(std::max<std::uint64_t>(1, kTexelsPerBand / unitTexels));
    const UINT rows = static_cast<UINT>(l.rows);
    for (UINT unit = 0; unit < rows; unit += unitsPerBand) {
      const UINT end = std::min(rows, unit + unitsPerBand) * rowUnit;
      bands.push_back({level, unit * rowUnit, std::min(l.height, end)});
    }
  }
  std::atomic<bool> written{true};
  ParallelFor(bands.size(), [&](std::size_t i) {
    const RowBand& band = bands[i];
    ChainLevel& l = chain[band.level];
    const std::uint8_t* rgba = l.rgba.empty() ? l.texels.data() : l.rgba.data();  // empty: in place
    if (!WriteTexels(format, rgba + static_cast<std::size_t>(band.firstRow) * l.width * 4, l.width,
                     band.endRow - band.firstRow,
                     l.texels.data() + static_cast<std::size_t>(band.firstRow / rowUnit) * l.pitch,
                     l.pitch))
      written.store(false);
  });
  return written.load();
}

// Bytes of a level one copying task takes: a level smaller than this stays on one thread.
constexpr std::size_t kBytesPerCopyBand = 256 * 1024;

// Copies each converted level into the texture, level after level.
HRESULT UploadChain(IDirect3DTexture8* texture, const std::vector<ChainLevel>& chain) {
  for (DWORD level = 0; level < chain.size(); ++level) {
    const ChainLevel& l = chain[level];
    D3DLOCKED_RECT locked{};
    HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (locked.pBits == nullptr || locked.Pitch <= 0 || static_cast<UINT>(locked.Pitch) < l.pitch) {
      texture->UnlockRect(level);
      return D3DERR_INVALIDCALL;
    }
    auto* target = static_cast<std::uint8_t*>(locked.pBits);
    const std::size_t targetPitch = static_cast<std::size_t>(locked.Pitch);
    // A large level goes over in bands of rows on the pool: copying into freshly mapped lock
    // memory is mostly taking its page faults, which the cores take side by side.
    const std::size_t rowsPerBand =
        std::max<std::size_t>(1, kBytesPerCopyBand / std::max<std::size_t>(1, l.pitch));
    ParallelFor((l.rows + rowsPerBand - 1) / rowsPerBand, [&](std::size_t band) {
      const std::size_t end = std::min(l.rows, (band + 1) * rowsPerBand);
      for (std::size_t row = band * rowsPerBand; row < end; ++row)
        std::memcpy(target + row * targetPitch, l.texels.data() + row * l.pitch, l.pitch);
    });
    hr = texture->UnlockRect(level);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT PrepareTextureImage(const std::uint8_t* bytes, std::size_t size, UINT width, UINT height,
                            UINT mipLevels, D3DFORMAT format, DWORD filter, D3DCOLOR colorKey,
                            PreparedTexture* prepared) {
  DecodedImage image;
  const ImageFileType type = DetectImageFileType(bytes, size);
  if (!DecodeImage(bytes, size, image)) return D3DXERR_INVALIDDATA;

  D3DXIMAGE_INFO& info = prepared->info;
  info.Width = image.width;
  info.Height = image.height;
  info.Depth = 1;
  info.MipLevels = 1;
  info.Format = SourceFormatOf(bytes, size, image, type);
  info.ResourceType = D3DRTYPE_TEXTURE;
  info.ImageFileFormat = FileFormatOf(type);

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
  prepared->levels = IsDefault(mipLevels) || mipLevels > fullChain ? fullChain : mipLevels;
  prepared->format = target;
  prepared->width = w;
  prepared->height = h;
  prepared->pointFilter = filter == D3DX_FILTER_POINT || filter == D3DX_FILTER_NONE;

  std::vector<std::uint8_t> rgba = std::move(image.rgba);
  if (colorKey != 0) ApplyColorKey(rgba, colorKey);
  if (w != image.width || h != image.height)
    rgba = Resample(rgba, image.width, image.height, w, h, prepared->pointFilter);
  prepared->chain.assign(1, ChainLevel{});
  prepared->chain[0].width = w;
  prepared->chain[0].height = h;
  prepared->chain[0].rgba = std::move(rgba);
  return S_OK;
}

bool PrepareTextureLevels(PreparedTexture* prepared) {
  prepared->chain = BuildChain(
      std::move(prepared->chain[0].rgba), prepared->width, prepared->height,
      HalvingSizes(prepared->width, prepared->height, prepared->levels), prepared->pointFilter);
  prepared->converted = ConvertChain(prepared->format, prepared->chain);
  if (prepared->converted) {
    for (ChainLevel& level : prepared->chain) std::vector<std::uint8_t>().swap(level.rgba);
    prepared->rgbaDropped = true;
  }
  return prepared->converted;
}

HRESULT CreateTextureFromPrepared(IDirect3DDevice8* device, DWORD usage, D3DPOOL pool,
                                  PreparedTexture* prepared, D3DXIMAGE_INFO* sourceInfo,
                                  IDirect3DTexture8** texture) {
  if (sourceInfo) *sourceInfo = prepared->info;
  IDirect3DTexture8* created = nullptr;
  HRESULT hr = device->CreateTexture(prepared->width, prepared->height, prepared->levels, usage,
                                     prepared->format, pool, &created);
  if (FAILED(hr)) return hr;
  if (created == nullptr) return D3DERR_INVALIDCALL;
  const std::vector<LevelSize> sizes = DeviceSizes(created, prepared->width, prepared->height);
  hr = D3DERR_INVALIDCALL;
  if (!sizes.empty()) {
    if (!prepared->converted ||
        sizes != HalvingSizes(prepared->width, prepared->height, prepared->levels)) {
      // Not converted yet, or the device sized its levels its own way: build them for it.
      if (prepared->rgbaDropped) {
        created->Release();
        return D3DERR_NOTAVAILABLE;
      }
      std::vector<std::uint8_t> top = std::move(prepared->chain[0].rgba);
      prepared->chain = BuildChain(std::move(top), prepared->width, prepared->height, sizes,
                                   prepared->pointFilter);
      prepared->converted = ConvertChain(prepared->format, prepared->chain);
    }
    if (prepared->converted) hr = UploadChain(created, prepared->chain);
  }
  if (FAILED(hr)) {
    created->Release();
    return hr;
  }
  // The device holds the texels now; the levels' blocks are unmapped off this thread.
  std::size_t held = 0;
  for (const ChainLevel& l : prepared->chain) held += l.rgba.capacity() + l.texels.capacity();
  ReleaseInBackground(std::move(prepared->chain), held);
  prepared->chain.clear();
  *texture = created;
  return S_OK;
}
