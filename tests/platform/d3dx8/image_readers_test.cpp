// The image readers against files built here: PNG and JPEG encoded with libpng and libjpeg,
// TGA and BMP written byte by byte after their published layouts. Each must give the right
// pixels top row first, and refuse short and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "platform/d3dx8/decoded_image.h"

namespace {

using namespace image_fixtures;

void ExpectPixel(const DecodedImage& img, unsigned x, unsigned y, int r, int g, int b, int a,
                 int tolerance = 0) {
  const std::uint8_t* p = &img.rgba[(y * img.width + x) * 4];
  EXPECT_NEAR(p[0], r, tolerance) << x << "," << y;
  EXPECT_NEAR(p[1], g, tolerance) << x << "," << y;
  EXPECT_NEAR(p[2], b, tolerance) << x << "," << y;
  EXPECT_NEAR(p[3], a, tolerance) << x << "," << y;
}

// Every proper prefix of a file must be refused without reading past it.
void ExpectEveryPrefixRefused(const Bytes& file,
                              bool (*decode)(const std::uint8_t*, std::size_t, DecodedImage&)) {
  for (std::size_t length = 0; length < file.size(); ++length) {
    // A heap copy of exactly the prefix, so a read past it is caught by the sanitizers.
    std::unique_ptr<std::uint8_t[]> prefix(new std::uint8_t[length + 1]);
    std::memcpy(prefix.get(), file.data(), length);
    DecodedImage img;
    EXPECT_FALSE(decode(prefix.get(), length, img)) << "prefix of " << length << " bytes";
    EXPECT_TRUE(img.rgba.empty());
  }
}

}  // namespace

TEST(TgaReader, DecodesEveryDepthEncodingAndOrigin) {
  for (int depth : {24, 32})
    for (bool rle : {false, true})
      for (bool topDown : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << depth << " bits, rle " << rle << ", top-down " << topDown);
        const Bytes file = MakeTga(depth, rle, topDown, PictureRgba(), 3, 2, "id");
        DecodedImage img;
        ASSERT_TRUE(DecodeTga(file.data(), file.size(), img));
        EXPECT_EQ(img.width, 3u);
        EXPECT_EQ(img.height, 2u);
        EXPECT_EQ(img.hasAlpha, depth == 32);
        EXPECT_EQ(img.rgba, depth == 32 ? PictureRgba() : PictureOpaque());
      }
}

TEST(TgaReader, RunsMayCrossRowsButNotTheImageEnd) {
  // 4 x 2, all one colour: one run packet of 8 pixels covers both rows.
  Bytes rgba;
  for (int i = 0; i < 8; ++i) rgba.insert(rgba.end(), {10, 20, 30, 255});
  Bytes file = MakeTga(24, true, false, rgba, 4, 2);
  ASSERT_EQ(file.size(), 18u + 1 + 3);
  DecodedImage img;
  ASSERT_TRUE(DecodeTga(file.data(), file.size(), img));
  EXPECT_EQ(img.rgba, rgba);
  file[18] = 0x80 | 8;  // a run of 9 into an image of 8
  EXPECT_FALSE(DecodeTga(file.data(), file.size(), img));
  file[18] = 8;  // a raw packet of 9
  EXPECT_FALSE(DecodeTga(file.data(), file.size(), img));
}

TEST(TgaReader, RightToLeftFilesAreMirrored) {
  Bytes file = MakeTga(32, false, true, PictureRgba(), 3, 2);
  file[17] |= 0x10;
  DecodedImage img;
  ASSERT_TRUE(DecodeTga(file.data(), file.size(), img));
  ExpectPixel(img, 0, 0, 0, 0, 255, 255);  // the file's first pixel is now on the right
  ExpectPixel(img, 2, 0, 255, 0, 0, 255);
}

TEST(TgaReader, RefusesShortAndUnsupportedFiles) {
  ExpectEveryPrefixRefused(MakeTga(32, false, false, PictureRgba(), 3, 2), DecodeTga);
  ExpectEveryPrefixRefused(MakeTga(24, true, true, PictureRgba(), 3, 2), DecodeTga);
  const Bytes good = MakeTga(24, false, false, PictureRgba(), 3, 2);
  struct Change {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  } changes[] = {{"colour-mapped", 2, 1},       {"grey", 2, 3},
                 {"16 bits", 16, 16},           {"zero width", 12, 0},
                 {"bad colour map kind", 1, 7}, {"id longer than the file", 0, 200}};
  for (const Change& c : changes) {
    Bytes bad = good;
    bad[c.at] = c.value;
    if (c.at == 12) bad[13] = 0;
    DecodedImage img;
    EXPECT_FALSE(DecodeTga(bad.data(), bad.size(), img)) << c.what;
  }
}

TEST(BmpReader, Decodes24BitsEitherWayUp) {
  for (bool topDown : {false, true}) {
    const Bytes file = MakeBmp24(topDown);
    DecodedImage img;
    ASSERT_TRUE(DecodeBmp(file.data(), file.size(), img)) << topDown;
    EXPECT_EQ(img.width, 3u);
    EXPECT_EQ(img.height, 2u);
    EXPECT_FALSE(img.hasAlpha);
    EXPECT_EQ(img.rgba, PictureOpaque()) << topDown;
  }
}

TEST(BmpReader, DecodesPalettedImages) {
  const Bytes file = MakeBmp8();
  DecodedImage img;
  ASSERT_TRUE(DecodeBmp(file.data(), file.size(), img));
  EXPECT_EQ(img.rgba, PictureOpaque());
  // An index beyond the six palette entries reads as black, not past the palette.
  const Bytes outside = MakeBmp8(200);
  ASSERT_TRUE(DecodeBmp(outside.data(), outside.size(), img));
  ExpectPixel(img, 2, 0, 0, 0, 0, 255);
}

TEST(BmpReader, RefusesShortCompressedAndOddFiles) {
  ExpectEveryPrefixRefused(MakeBmp24(false), DecodeBmp);
  ExpectEveryPrefixRefused(MakeBmp8(), DecodeBmp);
  DecodedImage img;
  Bytes rle = MakeBmp8();
  rle[14 + 16] = 1;  // BI_RLE8
  EXPECT_FALSE(DecodeBmp(rle.data(), rle.size(), img));
  Bytes fourBits = MakeBmp24(false);
  fourBits[14 + 14] = 4;
  EXPECT_FALSE(DecodeBmp(fourBits.data(), fourBits.size(), img));
  Bytes hugeHeight = MakeBmp24(false);
  hugeHeight[14 + 11] = 0x7F;  // height 0x7F000002: far past the file and the size limit
  EXPECT_FALSE(DecodeBmp(hugeHeight.data(), hugeHeight.size(), img));
  Bytes farOffset = MakeBmp24(false);
  farOffset[13] = 0x10;  // pixels "at" 0x10000036
  EXPECT_FALSE(DecodeBmp(farOffset.data(), farOffset.size(), img));
}

TEST(PngReader, DecodesWithAndWithoutAlpha) {
  const Bytes withAlpha = MakePng(PictureRgba(), 3, 2, true);
  DecodedImage img;
  ASSERT_TRUE(DecodePng(withAlpha.data(), withAlpha.size(), img));
  EXPECT_EQ(img.width, 3u);
  EXPECT_EQ(img.height, 2u);
  EXPECT_TRUE(img.hasAlpha);
  EXPECT_EQ(img.rgba, PictureRgba());
  const Bytes opaque = MakePng(PictureRgba(), 3, 2, false);
  ASSERT_TRUE(DecodePng(opaque.data(), opaque.size(), img));
  EXPECT_FALSE(img.hasAlpha);
  EXPECT_EQ(img.rgba, PictureOpaque());
}

TEST(PngReader, RefusesTruncatedAndDamagedFiles) {
  const Bytes file = MakePng(PictureRgba(), 3, 2, true);
  ExpectEveryPrefixRefused(file, DecodePng);
  // Flipping any byte after the signature breaks a chunk's CRC or its contents.
  for (std::size_t at = 8; at < file.size(); at += 7) {
    Bytes bad = file;
    bad[at] ^= 0x5A;
    DecodedImage img;
    EXPECT_FALSE(DecodePng(bad.data(), bad.size(), img)) << "byte " << at;
  }
}

TEST(JpegReader, DecodesColourAndGreyTopRowFirst) {
  const Bytes colour = MakeJpeg(false);
  DecodedImage img;
  ASSERT_TRUE(DecodeJpeg(colour.data(), colour.size(), img));
  EXPECT_EQ(img.width, 16u);
  EXPECT_EQ(img.height, 16u);
  EXPECT_FALSE(img.hasAlpha);
  ExpectPixel(img, 3, 2, 255, 0, 0, 255, 8);    // top: red
  ExpectPixel(img, 12, 13, 0, 0, 255, 255, 8);  // bottom: blue
  const Bytes grey = MakeJpeg(true);
  ASSERT_TRUE(DecodeJpeg(grey.data(), grey.size(), img));
  ExpectPixel(img, 0, 0, 40, 40, 40, 255, 3);
  ExpectPixel(img, 15, 15, 220, 220, 220, 255, 3);
}

TEST(JpegReader, RefusesTruncatedAndDamagedFiles) {
  const Bytes file = MakeJpeg(false);
  ExpectEveryPrefixRefused(file, DecodeJpeg);
  DecodedImage img;
  Bytes noStart = file;
  noStart[1] = 0x00;  // the start-of-image marker broken
  EXPECT_FALSE(DecodeJpeg(noStart.data(), noStart.size(), img));
  // Scan data replaced by markers of nonsense: libjpeg only warns, the reader refuses.
  Bytes scrambled = file;
  for (std::size_t i = scrambled.size() / 2; i < scrambled.size() - 2; i += 2) {
    scrambled[i] = 0xFF;
    scrambled[i + 1] = 0xD0 + (i % 8);
  }
  EXPECT_FALSE(DecodeJpeg(scrambled.data(), scrambled.size(), img));
  EXPECT_TRUE(img.rgba.empty());
}

TEST(DecodeImage, PicksTheReaderBySignature) {
  struct Case {
    const char* what;
    Bytes file;
    ImageFileType type;
  } cases[] = {
      {"jpeg", MakeJpeg(false), ImageFileType::kJpeg},
      {"png", MakePng(PictureRgba(), 3, 2, true), ImageFileType::kPng},
      {"bmp", MakeBmp24(false), ImageFileType::kBmp},
      {"tga", MakeTga(32, true, false, PictureRgba(), 3, 2), ImageFileType::kTga},
      {"text", Bytes(40, 'x'), ImageFileType::kUnknown},
      {"empty", Bytes(), ImageFileType::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectImageFileType(c.file.data(), c.file.size()), c.type) << c.what;
    DecodedImage img;
    EXPECT_EQ(DecodeImage(c.file.data(), c.file.size(), img), c.type != ImageFileType::kUnknown)
        << c.what;
  }
}
