/*
 * Builds an uncompressed bitmap in memory: 54 bytes of headers, then padded rows of one colour.
 */
#include "support/solid_bmp.h"

#include <cstddef>
#include <cstdint>

std::vector<unsigned char> SolidBmp(int width, int height, unsigned char r, unsigned char g,
                                    unsigned char b) {
  // For example, width 5 needs 15 bytes, and (15 + 3) / 4 * 4 gives 16.
  const int stride = (width * 3 + 3) / 4 * 4;  // rows padded to four bytes
  std::vector<unsigned char> out(54 + static_cast<std::size_t>(stride) * height, 0);
  // Writes the low n bytes of v, lowest first, as the format's little-endian fields need.
  auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put(2, static_cast<std::uint32_t>(out.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = 54 + static_cast<std::size_t>(y) * stride + x * 3;
      // Pixels are stored blue, green, red.
      out[at] = b;
      out[at + 1] = g;
      out[at + 2] = r;
    }
  return out;
}
