// Large images are encoded in bands of block rows side by side; the bytes must be exactly those
// of encoding every block on its own, edge blocks and odd sizes included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3dx8/dxt_encoder.h"
#include "platform/d3dx8/image_resample.h"

namespace {

std::vector<std::uint8_t> NoiseImage(std::uint32_t width, std::uint32_t height,
                                     std::uint32_t seed) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  std::uint32_t state = seed;
  for (std::uint8_t& v : rgba) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<std::uint8_t>(state >> 24);
  }
  return rgba;
}

// The reference: each block gathered (edge pixels repeated) and encoded alone.
std::vector<std::uint8_t> BlockByBlock(D3DFORMAT format, const std::vector<std::uint8_t>& rgba,
                                       std::uint32_t width, std::uint32_t height,
                                       std::size_t pitch) {
  const std::size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  const std::uint32_t rows = (height + 3) / 4, columns = (width + 3) / 4;
  std::vector<std::uint8_t> out(pitch * rows, 0xCD);
  for (std::uint32_t by = 0; by < rows; ++by)
    for (std::uint32_t bx = 0; bx < columns; ++bx) {
      std::uint8_t block[16][4];
      for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t x = std::min(bx * 4 + i % 4, width - 1);
        const std::uint32_t y = std::min(by * 4 + i / 4, height - 1);
        std::memcpy(block[i], &rgba[(static_cast<std::size_t>(y) * width + x) * 4], 4);
      }
      EncodeDxtBlock(format, block, &out[by * pitch + bx * blockBytes]);
    }
  return out;
}

}  // namespace

TEST(DxtEncoderBands, LargeImagesEncodeExactlyAsBlockByBlock) {
  struct Case {
    D3DFORMAT format;
    std::uint32_t width, height;
  };
  // Sizes above and below the banding threshold, with ragged right and bottom edges and more
  // bands than would divide the rows evenly.
  const Case cases[] = {{D3DFMT_DXT1, 1024, 1024},
                        {D3DFMT_DXT5, 1021, 771},
                        {D3DFMT_DXT3, 258, 1030},
                        {D3DFMT_DXT1, 4100, 9},
                        {D3DFMT_DXT5, 64, 64}};
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> rgba = NoiseImage(c.width, c.height, c.width * 31 + c.height);
    const std::size_t blockBytes = c.format == D3DFMT_DXT1 ? 8 : 16;
    const std::size_t pitch = ((c.width + 3) / 4) * blockBytes + 24;  // padded rows stay untouched
    std::vector<std::uint8_t> banded(pitch * ((c.height + 3) / 4), 0xCD);
    ASSERT_TRUE(EncodeDxt(c.format, rgba.data(), c.width, c.height, banded.data(), pitch));
    EXPECT_EQ(banded, BlockByBlock(c.format, rgba, c.width, c.height, pitch))
        << c.width << "x" << c.height << " format " << c.format;
  }
}

TEST(BoxHalve, EveryOutputTexelIsTheRoundedMeanOfItsFourSources) {
  // Odd sizes: the last source column and row have no partner and are left out.
  for (const auto& [w, h] : {std::pair<std::uint32_t, std::uint32_t>{7, 5}, {64, 32}, {3, 2}}) {
    const std::vector<std::uint8_t> rgba = NoiseImage(w, h, w + 100 * h);
    const std::vector<std::uint8_t> half = BoxHalve(rgba, w, h);
    ASSERT_EQ(half.size(), static_cast<std::size_t>(w / 2) * (h / 2) * 4);
    for (std::uint32_t y = 0; y < h / 2; ++y)
      for (std::uint32_t x = 0; x < w / 2; ++x)
        for (int c = 0; c < 4; ++c) {
          auto at = [&](std::uint32_t sx, std::uint32_t sy) {
            return static_cast<unsigned>(rgba[(static_cast<std::size_t>(sy) * w + sx) * 4 + c]);
          };
          const unsigned sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                               at(2 * x + 1, 2 * y + 1);
          ASSERT_EQ(half[(static_cast<std::size_t>(y) * (w / 2) + x) * 4 + c], (sum + 2) / 4)
              << w << "x" << h << " at " << x << "," << y;
        }
  }
}
