#pragma once
// Resizing RGBA8 images: the box filter that builds each mip level from the one above, and the
// area-weighted resample to an explicit size.

#include <cstdint>
#include <vector>

// The next mip level: each texel averages the 2 x 2 (or, along a side already 1 texel long,
// 1 x 2) block above it, rounded. The result is max(1, w/2) x max(1, h/2).
std::vector<std::uint8_t> BoxHalve(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                   std::uint32_t height);

// The image resampled to newWidth x newHeight. `point` takes the nearest source texel; otherwise
// every destination texel averages the source area it covers, weighted by overlap.
std::vector<std::uint8_t> Resample(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t newWidth,
                                   std::uint32_t newHeight, bool point);
