// Resampling and texel layouts: the area weights of a non-integer resize, the box halving of
// thin images, and one pixel in every uncompressed format.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3dx8/image_resample.h"
#include "platform/d3dx8/pixel_formats.h"

TEST(Resample, WeighsSourceTexelsByOverlap) {
  // 3 x 1 -> 2 x 1: the first texel covers source [0, 1.5), the second [1.5, 3).
  const std::vector<std::uint8_t> row = {0, 0, 0, 255, 90, 30, 0, 255, 180, 60, 0, 255};
  const auto out = Resample(row, 3, 1, 2, 1, false);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0], 30);  // 2/3 * 0 + 1/3 * 90
  EXPECT_EQ(out[1], 10);
  EXPECT_EQ(out[4], 150);  // 1/3 * 90 + 2/3 * 180
  EXPECT_EQ(out[5], 50);
  EXPECT_EQ(out[3], 255);
  // Growing repeats texels; point sampling picks the nearest.
  const auto grown = Resample(row, 3, 1, 6, 1, false);
  EXPECT_EQ(grown[2 * 4], 90);
  EXPECT_EQ(grown[3 * 4], 90);
  const auto point = Resample(row, 3, 1, 2, 1, true);
  EXPECT_EQ(point[0], 0);
  EXPECT_EQ(point[4], 180);
}

TEST(BoxHalve, ThinImagesAverageAlongTheirLongSide) {
  // 1 x 4 -> 1 x 2: vertical pairs.
  const std::vector<std::uint8_t> column = {10, 0, 0, 0, 20, 0, 0, 0, 100, 0, 0, 0, 201, 0, 0, 0};
  const auto half = BoxHalve(column, 1, 4);
  ASSERT_EQ(half.size(), 8u);
  EXPECT_EQ(half[0], 15);
  EXPECT_EQ(half[4], 151);  // (100 + 201) / 2 = 150.5, rounded up
  const auto last = BoxHalve(BoxHalve(half, 1, 2), 1, 1);
  EXPECT_EQ(last.size(), 4u);
}

TEST(WriteTexels, EveryUncompressedLayout) {
  const std::uint8_t pixel[4] = {0xFF, 0x80, 0x00, 0x40};  // R G B A
  struct Case {
    D3DFORMAT format;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {D3DFMT_A8R8G8B8, {0x00, 0x80, 0xFF, 0x40}},
      {D3DFMT_X8R8G8B8, {0x00, 0x80, 0xFF, 0xFF}},
      {D3DFMT_R8G8B8, {0x00, 0x80, 0xFF}},
      {D3DFMT_R5G6B5, {0x00, 0xFC}},    // 11111 100000 00000
      {D3DFMT_X1R5G5B5, {0x00, 0xFE}},  // 1 11111 10000 00000
      {D3DFMT_A1R5G5B5, {0x00, 0x7E}},  // alpha 0x40 < 0x80: bit 15 clear
      {D3DFMT_A4R4G4B4, {0x80, 0x4F}},  // 0100 1111 1000 0000
      {D3DFMT_X4R4G4B4, {0x80, 0xFF}},
      {D3DFMT_A8, {0x40}},
      {D3DFMT_L8, {151}},  // 0.299 * 255 + 0.587 * 128 = 151.4
      {D3DFMT_A8L8, {151, 0x40}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out(8, 0xEE);
    ASSERT_TRUE(WriteTexels(c.format, pixel, 1, 1, out.data(), 8)) << c.format;
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + c.bytes.size()), c.bytes)
        << c.format;
    EXPECT_EQ(out[c.bytes.size()], 0xEE) << c.format << ": wrote past the texel";
  }
  std::vector<std::uint8_t> out(8);
  EXPECT_FALSE(WriteTexels(D3DFMT_P8, pixel, 1, 1, out.data(), 8));
  EXPECT_FALSE(CanWriteTexels(D3DFMT_D16));
}
