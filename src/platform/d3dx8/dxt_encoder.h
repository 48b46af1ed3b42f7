#pragma once
// Block compression of RGBA8 images into the five DXT formats. Each 4 x 4 block gets its two
// end colours from the pixels lying furthest apart along the block's colour range; blocks past
// the image's right or bottom edge repeat the edge pixels.

#include <cstddef>
#include <cstdint>

#include "platform/d3d8/d3d8_types.h"

// Writes the blocks of a width x height RGBA image (top row first) to dst, one row of blocks
// every `pitch` bytes. Returns false for a format that is not DXT1-DXT5.
bool EncodeDxt(D3DFORMAT format, const std::uint8_t* rgba, std::uint32_t width,
               std::uint32_t height, std::uint8_t* dst, std::size_t pitch);

// One block of 16 RGBA pixels (row by row) in the format, into 8 (DXT1) or 16 bytes.
void EncodeDxtBlock(D3DFORMAT format, const std::uint8_t pixels[16][4], std::uint8_t* out);
