// TGA reader: uncompressed (type 2) and run-length (type 10) true-colour images of 24 and 32
// bits, either origin. Other TGA kinds are refused.
#include <cstring>
#include <new>

#include "platform/d3dx8/decoded_image.h"

namespace {

constexpr std::size_t kHeaderSize = 18;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// For failures after the buffer is being filled: the caller gets an empty image, not a partly
// decoded one.
bool Fail(DecodedImage& out) {
  out = DecodedImage{};
  return false;
}

}  // namespace

bool DecodeTga(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
  out = DecodedImage{};
  if (data == nullptr || size < kHeaderSize) return false;
  const std::uint8_t idLength = data[0];
  const std::uint8_t colorMapType = data[1];
  const std::uint8_t imageType = data[2];
  const std::uint16_t colorMapLength = Le16(data + 5);
  const std::uint8_t colorMapEntryBits = data[7];
  const std::uint32_t width = Le16(data + 12);
  const std::uint32_t height = Le16(data + 14);
  const std::uint8_t depth = data[16];
  const std::uint8_t descriptor = data[17];
  const bool rle = imageType == 10;
  if (imageType != 2 && imageType != 10) return false;
  if (depth != 24 && depth != 32) return false;
  if (colorMapType > 1) return false;
  if (!ImageSizeAcceptable(width, height)) return false;

  // A true-colour file may still carry a colour map; it is skipped.
  std::size_t at = kHeaderSize + idLength;
  if (colorMapType == 1)
    at += (static_cast<std::size_t>(colorMapLength) * colorMapEntryBits + 7) / 8;
  // From here on at never exceeds size, so the unsigned size - at in the length checks below
  // cannot wrap around.
  if (at > size) return false;

  const std::size_t bytesPerPixel = depth / 8;
  const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
  // With both descriptor bits clear, the first pixel in the file is the bottom left one.
  const bool topDown = (descriptor & 0x20) != 0;
  const bool rightToLeft = (descriptor & 0x10) != 0;
  try {
    out.rgba.assign(pixelCount * 4, 0);
  } catch (const std::bad_alloc&) {
    return Fail(out);
  }
  out.width = width;
  out.height = height;
  out.hasAlpha = depth == 32;

  // Pixels come in file order; each lands at its place in the top-down, left-to-right output.
  auto store = [&](std::size_t index, const std::uint8_t* bgra) {
    // In a bottom-up image 4 wide and 3 high, index 1 is file row 0, column 1, and lands in output
    // row 2.
    std::size_t row = index / width, column = index % width;
    if (!topDown) row = height - 1 - row;
    if (rightToLeft) column = width - 1 - column;
    std::uint8_t* p = &out.rgba[(row * width + column) * 4];
    // The file holds blue, green, red, so the outer two swap places; 24-bit pixels become opaque.
    p[0] = bgra[2];
    p[1] = bgra[1];
    p[2] = bgra[0];
    p[3] = bytesPerPixel == 4 ? bgra[3] : 0xFF;
  };

  std::size_t index = 0;
  if (!rle) {
    // One check covers the whole image, so the loop needs none of its own.
    if (pixelCount * bytesPerPixel > size - at) return Fail(out);
    for (; index < pixelCount; ++index, at += bytesPerPixel) store(index, data + at);
    return true;
  }
  // index counts through the whole image, so a packet may run on from one row into the next.
  while (index < pixelCount) {
    if (at >= size) return Fail(out);
    const std::uint8_t packet = data[at++];
    // The low seven bits hold the count less one, giving 1 to 128 pixels: 0x83 repeats one stored
    // pixel 4 times, 0x03 is followed by 4 separate pixels.
    const std::size_t count = (packet & 0x7F) + 1u;
    if (count > pixelCount - index) return Fail(out);  // a packet may not run past the image
    if (packet & 0x80) {
      if (bytesPerPixel > size - at) return Fail(out);
      // at stays put during the loop because every repeat reads the same stored pixel; it moves on
      // once afterwards.
      for (std::size_t i = 0; i < count; ++i) store(index++, data + at);
      at += bytesPerPixel;
    } else {
      if (count * bytesPerPixel > size - at) return Fail(out);
      for (std::size_t i = 0; i < count; ++i, at += bytesPerPixel) store(index++, data + at);
    }
  }
  return true;
}
