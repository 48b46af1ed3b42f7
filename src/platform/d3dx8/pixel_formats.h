#pragma once
// RGBA8 rows written into the texel layouts of the device's texture formats.

#include <cstddef>
#include <cstdint>

#include "platform/d3d8/d3d8_types.h"

// True for every format WriteTexels can produce: A8R8G8B8, X8R8G8B8, R8G8B8, R5G6B5, X1R5G5B5,
// A1R5G5B5, A4R4G4B4, X4R4G4B4, A8, L8, A8L8 and DXT1-DXT5.
bool CanWriteTexels(D3DFORMAT format);

// Writes a width x height RGBA image (top row first) as texels of the format, one row (or row
// of 4 x 4 blocks) every `pitch` bytes. Padding bits (the X of X8R8G8B8 ...) are set to 1.
bool WriteTexels(D3DFORMAT format, const std::uint8_t* rgba, std::uint32_t width,
                 std::uint32_t height, std::uint8_t* dst, std::size_t pitch);
