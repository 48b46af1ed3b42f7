#pragma once
// Writes one presented frame (RGBA bytes, top row first) as an 8-bit RGB PNG file.

#include <cstdint>
#include <string>

bool WritePngFrame(const std::string& path, unsigned width, unsigned height,
                   const std::uint8_t* rgba);

// "DIR/frame_00042.png"
std::string FramePngPath(const std::string& folder, long frameNumber);
