#include "media/pack_crc32.h"

void PackCrc32BuildTable(PackCrc32Table* table) {
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
    table->entries[i] = c;
  }
}

std::uint32_t PackCrc32Update(const PackCrc32Table* table, std::uint32_t value,
                              const std::uint8_t* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    value = table->entries[(value ^ bytes[i]) & 0xFF] ^ (value >> 8);
  return value;
}
