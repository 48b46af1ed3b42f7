#pragma once
// Encoders for the picture formats the packs and resources hold. Each returns the complete file
// image; none writes a time stamp or anything else that varies between runs.

#include <cstdint>
#include <vector>

#include "image.h"

using FileBytes = std::vector<std::uint8_t>;

FileBytes EncodeJpeg(const Image& image, int quality);  // baseline, 4:2:0 colour
FileBytes EncodePng(const Image& image, bool withAlpha);
FileBytes EncodeTga(const Image& image);    // 32-bit, uncompressed, rows bottom-up
FileBytes EncodeBmp24(const Image& image);  // BI_RGB, rows bottom-up
// An icon file holding each picture as a 32-bit image with its AND mask.
FileBytes EncodeIcon(const std::vector<Image>& sizes);
