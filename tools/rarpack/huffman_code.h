#pragma once
// Canonical Huffman codes in the order the pack decoder expects: shorter codes first, equal
// lengths ordered by symbol value, no code longer than 15 bits.

#include <cstdint>
#include <vector>

constexpr std::uint32_t kMaxCodeLength = 15;

struct HuffmanCode {
  std::vector<std::uint8_t> lengths;  // 0 = symbol has no code
  std::vector<std::uint16_t> codes;   // right-aligned code of `lengths[i]` bits
};

// Code lengths for the given frequencies, at most `limit` bits. Symbols of frequency 0 get no
// code; when fewer than two symbols occur, the lowest unused ones are added so the code stays
// complete (a lone one-bit code is not a complete prefix code).
std::vector<std::uint8_t> BuildCodeLengths(const std::vector<std::uint64_t>& frequencies,
                                           std::uint32_t limit = kMaxCodeLength);

// Assigns canonical codes to lengths.
HuffmanCode MakeCanonicalCode(const std::vector<std::uint8_t>& lengths);

// Bits needed to send symbols with these frequencies under these lengths; UINT64_MAX when a
// used symbol has no code.
std::uint64_t CodedBits(const std::vector<std::uint64_t>& frequencies,
                        const std::vector<std::uint8_t>& lengths);
