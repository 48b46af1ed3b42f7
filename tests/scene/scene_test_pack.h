#pragma once
// Builds small media packs for scene tests: stored entries only, in the archive layout the pack
// reader walks (signature, archive header, one 0x74 block per file).

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "media/pack_crc32.h"

class ScenePackBuilder {
 public:
  ScenePackBuilder& File(std::string name, std::vector<uint8_t> bytes) {
    files_.emplace_back(std::move(name), std::move(bytes));
    return *this;
  }
  ScenePackBuilder& File(std::string name, const std::string& text) {
    return File(std::move(name), std::vector<uint8_t>(text.begin(), text.end()));
  }

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    // Archive header: crc, type 0x73, flags 0, size 13, reserved.
    U16(out, 0);
    out.push_back(0x73);
    U16(out, 0);
    U16(out, 13);
    U16(out, 0);
    U32(out, 0);
    PackCrc32Table table;
    PackCrc32BuildTable(&table);
    for (const auto& [rawName, bytes] : files_) {
      std::string name = rawName;
      for (char& c : name)
        if (c == '/') c = '\\';
      U16(out, 0);
      out.push_back(0x74);
      U16(out, 0x8000);
      U16(out, static_cast<uint16_t>(32 + name.size()));
      U32(out, static_cast<uint32_t>(bytes.size()));  // pack size
      U32(out, static_cast<uint32_t>(bytes.size()));  // unpacked size
      out.push_back(0);                               // host OS
      U32(out, ~PackCrc32Update(&table, 0xFFFFFFFFu, bytes.data(), bytes.size()));
      U32(out, 0);          // time
      out.push_back(20);    // version needed
      out.push_back(0x30);  // stored
      U16(out, static_cast<uint16_t>(name.size()));
      U32(out, 0x20);
      out.insert(out.end(), name.begin(), name.end());
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
  }

 private:
  static void U16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  static void U32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files_;
};
