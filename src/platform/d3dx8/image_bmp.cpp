// BMP reader: uncompressed Windows bitmaps of 24 bits (and 32-bit BGRX) and 8-bit palettes,
// bottom-up or top-down. Compressed and other depths are refused.
#include <cstring>
#include <new>

#include "platform/d3dx8/decoded_image.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more shifted by
// 24 as an int would run into the sign bit.
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

bool DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
  out = DecodedImage{};
  // These 54 bytes cover every fixed header field read below, so those reads need no checks of
  // their own.
  if (data == nullptr || size < kFileHeaderSize + kInfoHeaderSize) return false;
  if (data[0] != 'B' || data[1] != 'M') return false;
  const std::uint32_t pixelOffset = Le32(data + 10);
  const std::uint8_t* info = data + kFileHeaderSize;
  const std::uint32_t infoSize = Le32(info);
  const std::int32_t rawWidth = static_cast<std::int32_t>(Le32(info + 4));
  const std::int32_t rawHeight = static_cast<std::int32_t>(Le32(info + 8));
  const std::uint16_t planes = Le16(info + 12);
  const std::uint16_t bits = Le16(info + 14);
  const std::uint32_t compression = Le32(info + 16);
  std::uint32_t paletteCount = Le32(info + 32);
  // The upper bound also keeps the palette position within the file, so size - paletteAt cannot
  // wrap below zero.
  if (infoSize < kInfoHeaderSize || infoSize > size - kFileHeaderSize) return false;
  if (planes != 1 || compression != 0) return false;
  if (bits != 8 && bits != 24 && bits != 32) return false;
  // A negative height marks a top-down image. INT32_MIN is refused because it has no positive
  // counterpart to negate to.
  if (rawWidth <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return false;
  const bool topDown = rawHeight < 0;
  const std::uint32_t width = static_cast<std::uint32_t>(rawWidth);
  const std::uint32_t height = static_cast<std::uint32_t>(topDown ? -rawHeight : rawHeight);
  if (!ImageSizeAcceptable(width, height)) return false;

  const std::uint8_t* palette = nullptr;
  if (bits == 8) {
    // A count of 0 stands for the full 256 entries, and a larger one is cut to what an 8-bit index
    // can reach.
    if (paletteCount == 0 || paletteCount > 256) paletteCount = 256;
    const std::size_t paletteAt = kFileHeaderSize + infoSize;
    if (static_cast<std::size_t>(paletteCount) * 4 > size - paletteAt) return false;
    palette = data + paletteAt;
  }
  // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // units, so 12 bytes.
  const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  // The offset is tested first so that the subtraction after it cannot wrap.
  if (pixelOffset > size || rowBytes * height > size - pixelOffset) return false;

  try {
    out.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  } catch (const std::bad_alloc&) {
    out = DecodedImage{};
    return false;
  }
  out.width = width;
  out.height = height;
  out.hasAlpha = false;
  for (std::uint32_t fileRow = 0; fileRow < height; ++fileRow) {
    const std::uint8_t* src = data + pixelOffset + fileRow * rowBytes;
    // Bottom-up files store the lowest row first: with height 4, file row 0 lands in output row 3.
    const std::uint32_t row = topDown ? fileRow : height - 1 - fileRow;
    std::uint8_t* dst = &out.rgba[static_cast<std::size_t>(row) * width * 4];
    for (std::uint32_t x = 0; x < width; ++x, dst += 4) {
      const std::uint8_t* bgr;
      static const std::uint8_t kBlack[3] = {0, 0, 0};
      if (bits == 8) {
        // An index past the palette's end reads as black rather than outside the file.
        const std::uint8_t index = src[x];
        bgr = index < paletteCount ? palette + index * 4 : kBlack;
      } else {
        bgr = src + x * (bits / 8);
      }
      // Pixels and palette entries are both stored blue first, hence the swap; a fourth byte is
      // ignored.
      dst[0] = bgr[2];
      dst[1] = bgr[1];
      dst[2] = bgr[0];
      dst[3] = 0xFF;
    }
  }
  return true;
}
