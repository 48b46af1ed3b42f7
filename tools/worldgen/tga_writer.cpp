#include "byte_writer.h"
#include "image_files.h"

FileBytes EncodeTga(const Image& image) {
  ByteWriter w;
  w.U8(0);                              // no image id
  w.U8(0);                              // no colour map
  w.U8(2);                              // uncompressed true colour
  for (int i = 0; i < 5; ++i) w.U8(0);  // colour map spec
  w.U16(0);                             // x origin
  w.U16(0);                             // y origin
  w.U16(static_cast<std::uint16_t>(image.Width()));
  w.U16(static_cast<std::uint16_t>(image.Height()));
  w.U8(32);
  w.U8(8);  // 8 alpha bits, origin bottom-left
  for (int y = image.Height() - 1; y >= 0; --y)
    for (int x = 0; x < image.Width(); ++x) {
      const Colour& c = image.At(x, y);
      w.U8(ToByte(c.b));
      w.U8(ToByte(c.g));
      w.U8(ToByte(c.r));
      w.U8(ToByte(c.a));
    }
  return w.Take();
}
