/*
 * Encodes images into bytes in memory, either one as a 24-bit BMP or several as one icon. Both
 * encoders share InfoHeader and write pixel rows bottom-up, blue first. The icon encoder finishes
 * every picture's body before the directory, whose entries need the body sizes and offsets.
 */
#include "byte_writer.h"
#include "image_files.h"

namespace {
void InfoHeader(ByteWriter& w, int width, int height, int bits, std::uint32_t imageBytes) {
  w.U32(40);
  w.I32(width);
  w.I32(height);
  w.U16(1);
  w.U16(static_cast<std::uint16_t>(bits));
  w.U32(0);  // BI_RGB
  w.U32(imageBytes);
  w.I32(2835);  // 72 dpi
  w.I32(2835);
  w.U32(0);
  w.U32(0);
}
}  // namespace

FileBytes EncodeBmp24(const Image& image) {
  // Rows are padded to a multiple of four bytes: width 5 needs 15, rounded up to 16.
  const int stride = (image.Width() * 3 + 3) & ~3;
  const std::uint32_t imageBytes = static_cast<std::uint32_t>(stride) * image.Height();
  ByteWriter w;
  w.U8('B');
  w.U8('M');
  w.U32(14 + 40 + imageBytes);
  w.U32(0);
  w.U32(14 + 40);
  InfoHeader(w, image.Width(), image.Height(), 24, imageBytes);
  for (int y = image.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.Width(); ++x) {
      const Colour& c = image.At(x, y);
      w.U8(ToByte(c.b));
      w.U8(ToByte(c.g));
      w.U8(ToByte(c.r));
    }
    for (int p = image.Width() * 3; p < stride; ++p) w.U8(0);
  }
  return w.Take();
}

FileBytes EncodeIcon(const std::vector<Image>& sizes) {
  std::vector<FileBytes> bodies;
  for (const Image& im : sizes) {
    ByteWriter b;
    // One bit per pixel, padded to 32-bit rows: width 48 gives 2 * 4 = 8 bytes.
    const int maskStride = ((im.Width() + 31) / 32) * 4;
    const std::uint32_t xorBytes = static_cast<std::uint32_t>(im.Width()) * im.Height() * 4;
    // The height is doubled because the icon format counts the colour rows and the mask rows
    // together.
    InfoHeader(b, im.Width(), im.Height() * 2, 32, xorBytes + maskStride * im.Height());
    for (int y = im.Height() - 1; y >= 0; --y)
      for (int x = 0; x < im.Width(); ++x) {
        const Colour& c = im.At(x, y);
        b.U8(ToByte(c.b));
        b.U8(ToByte(c.g));
        b.U8(ToByte(c.r));
        b.U8(ToByte(c.a));
      }
    for (int y = im.Height() - 1; y >= 0; --y) {
      std::vector<std::uint8_t> row(static_cast<std::size_t>(maskStride), 0);
      // A set bit marks a transparent pixel, leftmost in the highest bit: x = 10 sets 0x20 in
      // row[1].
      for (int x = 0; x < im.Width(); ++x)
        if (im.At(x, y).a < 0.5) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      b.Raw(row.data(), row.size());
    }
    bodies.push_back(b.Take());
  }
  ByteWriter w;
  w.U16(0);
  w.U16(1);  // icon
  w.U16(static_cast<std::uint16_t>(sizes.size()));
  // Bodies follow the 6-byte header and 16 bytes per entry, so with three images the first starts
  // at 54.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // 256 does not fit in a byte; the format writes it as 0.
    w.U8(static_cast<std::uint8_t>(sizes[i].Width() >= 256 ? 0 : sizes[i].Width()));
    w.U8(static_cast<std::uint8_t>(sizes[i].Height() >= 256 ? 0 : sizes[i].Height()));
    w.U8(0);
    w.U8(0);
    w.U16(1);
    w.U16(32);
    w.U32(static_cast<std::uint32_t>(bodies[i].size()));
    w.U32(offset);
    offset += static_cast<std::uint32_t>(bodies[i].size());
  }
  for (const FileBytes& b : bodies) w.Raw(b.data(), b.size());
  return w.Take();
}
