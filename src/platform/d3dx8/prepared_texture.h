#pragma once
// A texture file turned into device texels without a device: decoded, sized, its mip chain
// built and converted to the texture's format. Creating the texture then only copies levels.
// The work before the copy touches no device, so it may run on any thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3dx8/texture_from_file.h"

// Whether a width, height or level count asks for the file's own (0 or D3DX_DEFAULT).
bool IsDefault(UINT v);
// The number of levels of a full chain down to 1 x 1.
UINT FullChainLength(UINT width, UINT height);

struct LevelSize {
  UINT width = 0, height = 0;
  bool operator==(const LevelSize&) const = default;
};

// One level of the chain: its RGBA texels and, once converted, the format's bytes (`rows` rows,
// or rows of 4 x 4 blocks, of `pitch` bytes).
struct ChainLevel {
  UINT width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::vector<std::uint8_t> texels;
  std::size_t pitch = 0, rows = 0;
};

struct PreparedTexture {
  D3DXIMAGE_INFO info{};              // what the file held
  D3DFORMAT format = D3DFMT_UNKNOWN;  // the texture's format
  UINT width = 0, height = 0, levels = 0;
  bool pointFilter = false;
  bool converted = false;         // chain holds every level of a halving chain, converted
  bool rgbaDropped = false;       // converted, and the RGBA texels freed: nothing to rebuild from
  std::vector<ChainLevel> chain;  // before conversion: level 0's RGBA only
};

// Decodes the file and settles the texture's format, size and level count as
// D3DXCreateTextureFromFileInMemoryEx does; leaves level 0's RGBA in the chain. Returns its
// error codes for a bad file or format.
HRESULT PrepareTextureImage(const std::uint8_t* bytes, std::size_t size, UINT width, UINT height,
                            UINT mipLevels, D3DFORMAT format, DWORD filter, D3DCOLOR colorKey,
                            PreparedTexture* prepared);

// Builds the box-filter chain every device sizes its levels by and converts it; false when
// the format cannot be written. The RGBA texels are then freed (a preparation held ahead of
// its use keeps only what is uploaded).
bool PrepareTextureLevels(PreparedTexture* prepared);

// Creates the texture and fills its levels, converting first when the texture is not converted
// yet or the device sized its levels otherwise. Fills *sourceInfo when given. A device that
// sizes the levels of a texture whose RGBA was dropped otherwise gets D3DERR_NOTAVAILABLE: the
// file has to be prepared again.
HRESULT CreateTextureFromPrepared(IDirect3DDevice8* device, DWORD usage, D3DPOOL pool,
                                  PreparedTexture* prepared, D3DXIMAGE_INFO* sourceInfo,
                                  IDirect3DTexture8** texture);
