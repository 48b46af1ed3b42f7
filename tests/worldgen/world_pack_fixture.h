#pragma once
// The built media packs (build/resources/pack452.rar and pack453.rar) read into memory once,
// with files extracted through the program's own pack reader, plus small readers of the packed
// little-endian data files and a helper that runs a build program.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/media_pack.h"

namespace worldtest {

inline std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string BuildPath(const std::string& relative) {
  return std::string(QUELLORIN_BUILD_DIR) + "/" + relative;
}

// Runs a shell command line; true when it exits with 0.
inline bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

struct PackImage {
  std::vector<std::uint8_t> bytes;
  // The entry's contents through PackExtract, or empty when it is missing.
  std::vector<std::uint8_t> Extract(const std::string& name) {
    MediaPack pack{bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0};
    std::uint8_t* out = nullptr;
    std::uint32_t length = 0;
    if (!PackExtract(&out, &length, name.c_str(), &pack, kMediaPackPassword)) return {};
    std::vector<std::uint8_t> data(out, out + length);
    std::free(out);
    return data;
  }
};

inline PackImage& Pack(int id) {
  static PackImage p452{ReadWholeFile(BuildPath("resources/pack452.rar"))};
  static PackImage p453{ReadWholeFile(BuildPath("resources/pack453.rar"))};
  return id == 452 ? p452 : p453;
}

// A cursor over a little-endian file image that fails (sets ok = false) instead of reading past
// the end.
struct Reader {
  const std::vector<std::uint8_t>& data;
  std::size_t at = 0;
  bool ok = true;
  bool Need(std::size_t n) {
    if (at + n > data.size()) ok = false;
    return ok;
  }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    std::uint32_t v = data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                      static_cast<std::uint32_t>(data[at + 3]) << 24;
    at += 4;
    return v;
  }
  std::uint16_t U16() {
    if (!Need(2)) return 0;
    std::uint16_t v = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
    at += 2;
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  float F32() {
    std::uint32_t b = U32();
    float f;
    std::memcpy(&f, &b, 4);
    return f;
  }
  std::string CString() {
    std::string s;
    while (Need(1) && data[at] != 0) s.push_back(static_cast<char>(data[at++]));
    if (Need(1)) ++at;
    return s;
  }
  bool AtEnd() const { return ok && at == data.size(); }
};

// The world's fixed points.
constexpr float kSunAzimuth = 45.0f, kSunElevation = 29.0f;

struct StripData {
  std::string texture;
  float textureLength = 0;
  std::int32_t closed = 0;
  std::vector<std::array<float, 4>> points;
};

inline std::vector<StripData> ParseRiver(const std::vector<std::uint8_t>& bytes, bool& ok) {
  Reader r{bytes};
  std::vector<StripData> strips;
  std::int32_t count = r.I32();
  for (std::int32_t i = 0; i < count && r.ok; ++i) {
    StripData s;
    std::uint16_t n = r.U16();
    r.U16();
    s.texture = r.CString();
    s.textureLength = r.F32();
    s.closed = r.I32();
    for (int k = 0; k < n && r.ok; ++k) s.points.push_back({r.F32(), r.F32(), r.F32(), r.F32()});
    strips.push_back(s);
  }
  ok = r.AtEnd() && count >= 0;
  return strips;
}

}  // namespace worldtest
