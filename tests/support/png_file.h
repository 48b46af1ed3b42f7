#pragma once
// PNG files the headless runs wrote, read back for tests to look at.

#include <cstdint>
#include <string>
#include <vector>

// The file's pixels as 8-bit samples in libpng's simplified `format` (PNG_FORMAT_RGB,
// PNG_FORMAT_RGBA ...), top row first, and its size; false when it cannot be read.
bool ReadPngFile(const std::string& path, std::uint32_t format, int* width, int* height,
                 std::vector<std::uint8_t>* pixels);
