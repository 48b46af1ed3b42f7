#include "platform/os/headless/png_frame_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

bool WritePngFrame(const std::string& path, unsigned width, unsigned height,
                   const std::uint8_t* rgba) {
  if (!rgba || width == 0 || height == 0) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::remove(path.c_str());
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (unsigned y = 0; y < height; ++y) {
    const std::uint8_t* source = rgba + static_cast<std::size_t>(y) * width * 4;
    for (unsigned x = 0; x < width; ++x) {
      row[x * 3] = source[x * 4];
      row[x * 3 + 1] = source[x * 4 + 1];
      row[x * 3 + 2] = source[x * 4 + 2];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

std::string FramePngPath(const std::string& folder, long frameNumber) {
  char name[32];
  std::snprintf(name, sizeof(name), "frame_%05ld.png", frameNumber);
  return folder.empty() ? std::string(name) : folder + "/" + name;
}
