/*
 * Chooses an image reader from the leading bytes of a buffer and hands the whole buffer to it.
 * Detection looks at header bytes only, so a recognised type can still be refused by its reader,
 * whose result DecodeImage passes on unchanged.
 */
#include "platform/d3dx8/decoded_image.h"

#include <cstring>

ImageFileType DetectImageFileType(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr) return ImageFileType::kUnknown;
  static const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
    return ImageFileType::kJpeg;
  if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0) return ImageFileType::kPng;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageFileType::kBmp;
  // TGA: no colour map or a type-1 one, a known image type, a known depth.
  if (size >= 18 && data[1] <= 1) {
    const std::uint8_t type = data[2];
    const std::uint8_t depth = data[16];
    // This accepts more than DecodeTga reads: a type 3 file of 8 bits is detected as TGA here and
    // then refused there.
    const bool knownType =
        type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    if (knownType && knownDepth) return ImageFileType::kTga;
  }
  return ImageFileType::kUnknown;
}

bool DecodeImage(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
  // Cleared before detection, so an unknown type leaves out empty too.
  out = DecodedImage{};
  switch (DetectImageFileType(data, size)) {
    case ImageFileType::kJpeg: return DecodeJpeg(data, size, out);
    case ImageFileType::kPng: return DecodePng(data, size, out);
    case ImageFileType::kTga: return DecodeTga(data, size, out);
    case ImageFileType::kBmp: return DecodeBmp(data, size, out);
    default: return false;
  }
}
