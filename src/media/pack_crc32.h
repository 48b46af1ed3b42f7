#pragma once
// The reflected CRC-32 of IEEE 802.3 (polynomial 0xEDB88320), as zlib computes it. A file's CRC
// is the complement of PackCrc32Update(0xFFFFFFFF, bytes).

#include <cstddef>
#include <cstdint>

struct PackCrc32Table {
  std::uint32_t entries[256];
};

void PackCrc32BuildTable(PackCrc32Table* table);
// The running value after `bytes`: through carry-less multiplication where the processor has
// it, through the tables otherwise. Both give the byte-by-byte value of `table`.
std::uint32_t PackCrc32Update(const PackCrc32Table* table, std::uint32_t value,
                              const std::uint8_t* bytes, std::size_t length);

// The two ways, for tests and measurements. The portable one runs anywhere, sixteen bytes a
// step; the carry-less one only where PackCrc32HasCarrylessMultiply() says so.
std::uint32_t PackCrc32UpdatePortable(std::uint32_t value, const std::uint8_t* bytes,
                                      std::size_t length);
bool PackCrc32HasCarrylessMultiply();
std::uint32_t PackCrc32UpdateCarryless(std::uint32_t value, const std::uint8_t* bytes,
                                       std::size_t length);
