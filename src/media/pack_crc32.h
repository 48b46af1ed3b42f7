#pragma once
// The reflected CRC-32 of IEEE 802.3 (polynomial 0xEDB88320), as zlib computes it. A file's CRC
// is the complement of PackCrc32Update(0xFFFFFFFF, bytes).

#include <cstddef>
#include <cstdint>

struct PackCrc32Table {
  std::uint32_t entries[256];
};

void PackCrc32BuildTable(PackCrc32Table* table);
std::uint32_t PackCrc32Update(const PackCrc32Table* table, std::uint32_t value,
                              const std::uint8_t* bytes, std::size_t length);
