#pragma once
// Image files built in memory for the image and texture tests: PNG and JPEG through libpng and
// libjpeg, TGA and BMP byte by byte after their published layouts.

#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace image_fixtures {

using Bytes = std::vector<std::uint8_t>;

// A 3 x 2 test picture, top row first: red, green, blue / white, half-transparent grey, black.
inline const std::uint8_t kPicture[2][3][4] = {
    {{255, 0, 0, 255}, {0, 255, 0, 200}, {0, 0, 255, 255}},
    {{255, 255, 255, 0}, {128, 128, 128, 128}, {0, 0, 0, 255}}};

inline Bytes PictureRgba() {
  Bytes rgba;
  for (auto& row : kPicture)
    for (auto& px : row) rgba.insert(rgba.end(), px, px + 4);
  return rgba;
}

inline Bytes PictureOpaque() {
  Bytes rgba = PictureRgba();
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return rgba;
}

inline void Put16(Bytes& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
inline void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A true-colour TGA of the picture. RLE files use a run packet wherever two neighbours in file
// order match (runs cross rows) and raw packets elsewhere.
inline Bytes MakeTga(int depth, bool rle, bool topDown, const Bytes& rgba, unsigned w, unsigned h,
                     const std::string& id = "") {
  Bytes b = {static_cast<std::uint8_t>(id.size()),
             0,
             static_cast<std::uint8_t>(rle ? 10 : 2),
             0,
             0,
             0,
             0,
             0};
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, w);
  Put16(b, h);
  b.push_back(static_cast<std::uint8_t>(depth));
  b.push_back(static_cast<std::uint8_t>((depth == 32 ? 8 : 0) | (topDown ? 0x20 : 0)));
  b.insert(b.end(), id.begin(), id.end());
  std::vector<Bytes> pixels;  // in file order, BGR(A)
  for (unsigned fileRow = 0; fileRow < h; ++fileRow) {
    const unsigned row = topDown ? fileRow : h - 1 - fileRow;
    for (unsigned x = 0; x < w; ++x) {
      const std::uint8_t* p = &rgba[(row * w + x) * 4];
      Bytes px = {p[2], p[1], p[0]};
      if (depth == 32) px.push_back(p[3]);
      pixels.push_back(px);
    }
  }
  if (!rle) {
    for (auto& px : pixels) b.insert(b.end(), px.begin(), px.end());
    return b;
  }
  for (std::size_t i = 0; i < pixels.size();) {
    std::size_t run = 1;
    while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i]) ++run;
    if (run > 1) {
      b.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
      b.insert(b.end(), pixels[i].begin(), pixels[i].end());
    } else {
      b.push_back(0);
      b.insert(b.end(), pixels[i].begin(), pixels[i].end());
    }
    i += run;
  }
  return b;
}

inline Bytes BmpHeaders(int bits, int width, int height, std::uint32_t paletteCount,
                        std::uint32_t compression = 0) {
  const std::uint32_t rowBytes = ((width * bits + 31) / 32) * 4;
  const std::uint32_t absHeight = height < 0 ? -height : height;
  const std::uint32_t offset = 14 + 40 + paletteCount * 4;
  Bytes b = {'B', 'M'};
  Put32(b, offset + rowBytes * absHeight);
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, compression);
  Put32(b, rowBytes * absHeight);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, paletteCount);
  Put32(b, 0);
  return b;
}

// A 24-bit BMP of the picture; rows padded to four bytes.
inline Bytes MakeBmp24(bool topDown) {
  Bytes b = BmpHeaders(24, 3, topDown ? -2 : 2, 0);
  for (int fileRow = 0; fileRow < 2; ++fileRow) {
    const int row = topDown ? fileRow : 1 - fileRow;
    for (int x = 0; x < 3; ++x) {
      const std::uint8_t* p = kPicture[row][x];
      b.insert(b.end(), {p[2], p[1], p[0]});
    }
    b.insert(b.end(), {0xEE, 0xEE, 0xEE});  // padding to 12 bytes
  }
  return b;
}

// An 8-bit BMP of the picture through a 6-entry palette held in reverse order.
inline Bytes MakeBmp8(std::uint8_t lastIndex = 0) {
  Bytes b = BmpHeaders(8, 3, 2, 6);
  for (int i = 5; i >= 0; --i) {
    const std::uint8_t* p = kPicture[i / 3][i % 3];
    b.insert(b.end(), {p[2], p[1], p[0], 0});
  }
  // Bottom row first: palette index of picture pixel k is 5 - k.
  const std::uint8_t rows[2][3] = {{2, 1, 0}, {5, 4, 3}};
  for (auto& row : rows) {
    b.insert(b.end(), row, row + 3);
    b.push_back(0);
  }
  if (lastIndex) b[b.size() - 2] = lastIndex;  // the top row's last pixel
  return b;
}

inline Bytes MakePng(const Bytes& rgba, unsigned w, unsigned h, bool alpha) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  Bytes pixels;
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    pixels.insert(pixels.end(), rgba.begin() + i, rgba.begin() + i + (alpha ? 4 : 3));
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

// A 16 x 16 JPEG: the top half red, the bottom half blue (or grey levels when grey).
inline Bytes MakeJpeg(bool grey) {
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(16 * 3);
  while (info.next_scanline < 16) {
    const bool top = info.next_scanline < 8;
    for (int x = 0; x < 16; ++x) {
      if (grey) {
        row[x] = top ? 40 : 220;
      } else {
        row[x * 3 + 0] = top ? 255 : 0;
        row[x * 3 + 1] = 0;
        row[x * 3 + 2] = top ? 0 : 255;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace image_fixtures
