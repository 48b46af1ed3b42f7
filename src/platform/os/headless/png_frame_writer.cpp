/*
 * Converts an RGBA picture to RGB one row at a time and feeds it through libpng into a staged
 * file, which is committed only after the PNG has been ended. Errors inside libpng come back as a
 * long jump into WritePngFrame, which then destroys the libpng structs, abandons the file and
 * hands the caller one reason.
 */
#include "platform/os/headless/png_frame_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/os/staged_file.h"

namespace {

// libpng's own handlers print to standard error; the caller reports the failure once instead.
struct PngFailure {
  std::string message;
  int errorNumber = 0;
};

// libpng requires that an error handler does not return, so this one jumps to the setjmp in
// WritePngFrame. errno is saved here, before the clean-up calls can change it.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  if (failure && failure->message.empty()) {
    failure->errorNumber = errno;
    failure->message = message ? message : "error";
  }
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

bool WritePngFrame(const std::string& path, unsigned width, unsigned height,
                   const std::uint8_t* rgba, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  if (!rgba || width == 0 || height == 0) return fail(path + ": no picture to write");
  StagedFile file;
  if (!file.Open(path)) return fail(file.error());
  PngFailure failure;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return fail(path + ": out of memory");
  }
  // Allocated before setjmp: a jump out of the vector's scope would skip its destructor.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    file.Abandon();
    // A failed write leaves errno saying why; libpng's own text says only that it failed.
    const std::string reason =
        failure.errorNumber ? std::strerror(failure.errorNumber) : failure.message;
    return fail(path + ": " + reason);
  }
  png_init_io(png, file.stream());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (unsigned y = 0; y < height; ++y) {
    // Widened before multiplying, so the offset into a large picture does not wrap at 32 bits. Row
    // 2 of a 640 pixel wide picture starts at byte 5120.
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
  if (!file.Commit()) return fail(file.error());
  return true;
}

std::string FramePngPath(const std::string& folder, long frameNumber) {
  char name[32];
  // Pads to five digits but does not cut longer numbers: 7 gives frame_00007.png, 123456 gives
  // frame_123456.png.
  std::snprintf(name, sizeof(name), "frame_%05ld.png", frameNumber);
  return folder.empty() ? std::string(name) : folder + "/" + name;
}
