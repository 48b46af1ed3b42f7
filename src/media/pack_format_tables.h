#pragma once
// The fixed tables of the pack format: what marks an archive, the kinds of block and the flags
// they carry, and the codes of the compressed stream. The reader and the writer (tools/rarpack)
// both take them from here, so a pack written is read back by the same layout.

#include <cstdint>

// The seven bytes an archive starts with; the second mark is accepted as the first.
inline constexpr std::uint8_t kPackSignature[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
inline constexpr std::uint8_t kPackAltSignature[7] = {0x55, 0x6E, 0x69, 0x71, 0x75, 0x45, 0x21};
inline constexpr std::uint32_t kPackSignatureSize = 7;

// Fixed sizes of the archive header and of an entry header before its name.
inline constexpr std::uint32_t kPackArchiveHeaderSize = 13;
inline constexpr std::uint32_t kPackEntryHeaderSize = 32;

// Block kinds (the third byte of every block).
inline constexpr std::uint8_t kPackBlockArchive = 0x73;
inline constexpr std::uint8_t kPackBlockEntry = 0x74;
inline constexpr std::uint8_t kPackBlockSub = 0x77;
inline constexpr std::uint8_t kPackBlockEnd = 0x7B;

// Flags of the archive header and of entries.
inline constexpr std::uint16_t kPackArchiveSolid = 0x0008;
inline constexpr std::uint16_t kPackEntryFromPreviousVolume = 0x0001;
inline constexpr std::uint16_t kPackEntryIntoNextVolume = 0x0002;
inline constexpr std::uint16_t kPackEntryEncrypted = 0x0004;
inline constexpr std::uint16_t kPackEntryContinuesSolid = 0x0010;
inline constexpr std::uint16_t kPackEntryDictionary1M = 0x0080;
inline constexpr std::uint16_t kPackEntryDirectory = 0x00E0;  // all three dictionary bits
inline constexpr std::uint16_t kPackEntryHasData = 0x8000;

// Entry methods.
inline constexpr std::uint8_t kPackMethodStored = 0x30;
inline constexpr std::uint8_t kPackMethodCompressed = 0x33;

// The LZ alphabet above the 256 literals. Length codes index kPackLengthBase/Bits, distance
// codes kPackDistance, short codes kPackShortBase/Bits.
inline constexpr std::uint32_t kPackRepeatLastSymbol = 256;      // the last match again
inline constexpr std::uint32_t kPackCachedDistanceSymbol = 257;  // 257..260: a recent distance
inline constexpr std::uint32_t kPackShortMatchSymbol = 261;      // 261..268: length 2, near
inline constexpr std::uint32_t kPackLzTableSwitchSymbol = 269;   // new tables follow
inline constexpr std::uint32_t kPackLongMatchSymbol = 270;       // 270..297: length code
// In multimedia mode the symbol after the 256 byte values switches tables.
inline constexpr std::uint32_t kPackAudioTableSwitchSymbol = 256;

// A match this far away or farther is sent one shorter than it is, once per step passed; the
// first step counts only for matches at a cached distance.
inline constexpr std::uint32_t kPackCachedLongerFrom = 0x101;
inline constexpr std::uint32_t kPackLongerFrom = 0x2000;
inline constexpr std::uint32_t kPackLongerStillFrom = 0x40000;

// Match lengths: the base of each length code and how many extra bits follow it.
inline constexpr std::uint8_t kPackLengthBase[28] = {0,  1,  2,  3,   4,   5,   6,   7,  8,  10,
                                                     12, 14, 16, 20,  24,  28,  32,  40, 48, 56,
                                                     64, 80, 96, 112, 128, 160, 192, 224};
inline constexpr std::uint8_t kPackLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                                     2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
// Short matches: distance base and extra bits of each short code.
inline constexpr std::uint8_t kPackShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr std::uint8_t kPackShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Distances (less one) of the 48 distance codes: code i carries 0 extra bits below 4, i/2 - 1
// below 36 and 16 from there, and starts where the one before it ends.
struct PackDistanceCodes {
  std::uint32_t base[48];
  std::uint8_t bits[48];
  constexpr PackDistanceCodes() : base(), bits() {
    std::uint32_t value = 0;
    for (int i = 0; i < 48; ++i) {
      std::uint8_t width = i < 4 ? 0 : (i < 36 ? static_cast<std::uint8_t>(i / 2 - 1) : 16);
      base[i] = value;
      bits[i] = width;
      value += 1u << width;
    }
  }
};
inline constexpr PackDistanceCodes kPackDistance;
static_assert(kPackDistance.base[35] == 196608 && kPackDistance.base[36] == 262144 &&
              kPackDistance.base[47] == 983040);
