// PNG reader on libpng's simplified interface, which reports every error as a failed call.
// libpng stops reading at the end of the image data and forgives damaged ancillary chunks, so
// the chunk structure is walked first: every chunk inside the file, every CRC right, IEND
// present. A truncated or damaged file is refused whole.
#include <cstring>
#include <new>

#include <png.h>
#include <zlib.h>

#include "platform/d3dx8/decoded_image.h"

namespace {

std::uint32_t Be32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

bool ChunksIntact(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 8;  // after the signature
  while (true) {
    if (size - at < 12) return false;
    const std::uint32_t length = Be32(data + at);
    if (length > 0x7FFFFFFFu || length > size - at - 12) return false;
    const std::uint8_t* type = data + at + 4;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(length + 4));
    if (crc != Be32(type + 4 + length)) return false;
    if (std::memcmp(type, "IEND", 4) == 0) return true;
    at += 12 + static_cast<std::size_t>(length);
  }
}

}  // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
  out = DecodedImage{};
  if (data == nullptr || size < 8 || !ChunksIntact(data, size)) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    png_image_free(&image);
    return false;
  }
  if (!ImageSizeAcceptable(image.width, image.height)) {
    png_image_free(&image);
    return false;
  }
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  try {
    out.rgba.resize(PNG_IMAGE_SIZE(image));
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    out = DecodedImage{};
    return false;
  }
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    out = DecodedImage{};
    return false;
  }
  out.width = image.width;
  out.height = image.height;
  out.hasAlpha = alpha;
  png_image_free(&image);
  return true;
}
