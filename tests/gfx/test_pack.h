#pragma once
// Small fixtures for the graphics tests: a stored (uncompressed) pack archive built in memory,
// and JPEG images encoded with libjpeg.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace gfx_test {

using Bytes = std::vector<std::uint8_t>;

namespace detail {

inline void Put16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Put32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace detail

inline Bytes BuildStoredPack(const std::vector<std::pair<std::string, Bytes>>& files) {
  Bytes out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
  // Archive header: head CRC, type 0x73, flags 0, head size 13, reserved.
  detail::Put16(out, 0);
  out.push_back(0x73);
  detail::Put16(out, 0);
  detail::Put16(out, 13);
  detail::Put16(out, 0);
  detail::Put32(out, 0);
  for (const auto& [name, data] : files) {
    const auto crc =
        static_cast<std::uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    detail::Put16(out, 0);                                        // head CRC, not checked
    out.push_back(0x74);                                          // file entry
    detail::Put16(out, 0x8000);                                   // data size present
    detail::Put16(out, static_cast<unsigned>(32 + name.size()));  // head size
    detail::Put32(out, static_cast<std::uint32_t>(data.size()));  // pack size
    detail::Put32(out, static_cast<std::uint32_t>(data.size()));  // unpacked size
    out.push_back(0);                                             // host OS
    detail::Put32(out, crc);
    detail::Put32(out, 0);  // file time
    out.push_back(20);      // version needed
    out.push_back(0x30);    // stored
    detail::Put16(out, static_cast<unsigned>(name.size()));
    detail::Put32(out, 0x20);  // attributes
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

// A baseline JPEG of the given RGB rows (top row first).
inline Bytes EncodeRgbJpeg(int width, int height, const std::vector<std::uint8_t>& rgb) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {const_cast<std::uint8_t*>(&rgb[cinfo.next_scanline * width * 3])};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

inline Bytes EncodeSolidJpeg(int width, int height, std::uint8_t r, std::uint8_t g,
                             std::uint8_t b) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = r;
    rgb[i + 1] = g;
    rgb[i + 2] = b;
  }
  return EncodeRgbJpeg(width, height, rgb);
}

}  // namespace gfx_test
