#pragma once
// Writes one presented frame (RGBA bytes, top row first) as an 8-bit RGB PNG file, under a
// temporary name first: a frame that could not be written whole leaves no file behind.

#include <cstdint>
#include <string>

// False when the file could not be written; *error (when given) then says "PATH: reason".
bool WritePngFrame(const std::string& path, unsigned width, unsigned height,
                   const std::uint8_t* rgba, std::string* error = nullptr);

// "DIR/frame_00042.png"
std::string FramePngPath(const std::string& folder, long frameNumber);
