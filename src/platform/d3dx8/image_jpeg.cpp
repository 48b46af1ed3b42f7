// JPEG reader on libjpeg. Errors and warnings alike (a truncated or damaged stream only warns in
// libjpeg) abandon the decode through a jump back to DecodeJpeg, so a bad file fails cleanly.
#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>

#include "platform/d3dx8/decoded_image.h"

namespace {

struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info) {
  ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(info->err);
  std::longjmp(trap->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
  if (level < 0) OnError(info);  // a warning: corrupt or premature end of data
}

void Quiet(j_common_ptr) {}

// Everything that may be jumped over lives in the caller's frame or in plain C storage.
bool Decode(jpeg_decompress_struct& info, ErrorTrap& trap, const std::uint8_t* data,
            std::size_t size, DecodedImage& out) {
  if (setjmp(trap.jump) != 0) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) return false;
  if (!ImageSizeAcceptable(info.image_width, info.image_height)) return false;
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3) return false;
  const std::size_t width = info.output_width;
  const std::size_t height = info.output_height;
  out.rgba.resize(width * height * 4);  // bad_alloc is caught by the caller
  out.width = static_cast<std::uint32_t>(width);
  out.height = static_cast<std::uint32_t>(height);
  while (info.output_scanline < info.output_height) {
    // Decode RGB into the front of the row's RGBA space, then spread it from the back.
    std::uint8_t* row = &out.rgba[static_cast<std::size_t>(info.output_scanline) * width * 4];
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) return false;
    for (std::size_t x = width; x-- > 0;) {
      row[x * 4 + 3] = 0xFF;
      row[x * 4 + 2] = row[x * 3 + 2];
      row[x * 4 + 1] = row[x * 3 + 1];
      row[x * 4 + 0] = row[x * 3 + 0];
    }
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, DecodedImage& out) {
  out = DecodedImage{};
  if (data == nullptr || size < 4) return false;
  jpeg_decompress_struct info{};
  ErrorTrap trap{};
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = OnError;
  trap.manager.emit_message = OnMessage;
  trap.manager.output_message = Quiet;
  bool ok = false;
  try {
    ok = Decode(info, trap, data, size, out);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  jpeg_destroy_decompress(&info);
  if (!ok) out = DecodedImage{};
  return ok;
}
