#pragma once
// Media packs: archives in the RAR 2.0 format carried as resources of the executable and read
// entirely in memory. A MediaPack is the blob as the reader sees it; PackExtract finds one file
// by name, decodes it, checks its CRC-32 and hands back a malloc'd buffer the caller frees.

#include <cstdint>
#include <string>
#include <vector>

struct MediaPack {
  const std::uint8_t* data;  // first byte of the resource; null when the resource is missing
  std::uint32_t size;        // byte length; 0 when missing
  std::uint32_t cursor;      // read position, owned by the reader (reset by every extraction)
};

// The resource type both packs are stored under (matched without regard to case).
constexpr const char* kMediaPackResourceType = "MediaData";
constexpr int kMediaPackInterface = 452;  // clock digits and the loading picture, all stored
constexpr int kMediaPackScene = 453;      // data, models, shaders and textures

// The password every pack request passes: a build setting, never spelt out in the code.
constexpr const char* kMediaPackPassword = QUELLORIN_PACK_PASSWORD;

// Fills *pack from the program's own resource `id` of type "MediaData"; leaves it empty
// (null, 0, 0) when the resource is missing. An empty pack makes every extraction fail.
void LoadMediaPack(MediaPack* pack, int id);

// Why an extraction gave nothing.
enum class PackRefusal {
  kNone,              // it succeeded
  kNotAPack,          // no known signature, or the archive header is cut short
  kNotFound,          // the walk reached the end of the pack without the name
  kDamagedHeader,     // a block that does not parse, or a header whose own checksum is wrong
  kSubBlock,          // a sub-block ahead of the entry, which the walk cannot pass
  kEncrypted,         // the entry is encrypted
  kOlderMethod,       // the entry needs a format version older than 13
  kNewerMethod,       // the entry needs a format version newer than 20
  kOtherVolume,       // the entry is continued from or into another volume
  kDamagedData,       // the entry's data does not decode, or ends before the entry does
  kChecksumMismatch,  // the data decoded, but not to the bytes the entry's CRC-32 names
  kOutOfMemory,
};

// A short phrase for `reason` ("the entry is encrypted").
const char* PackRefusalText(PackRefusal reason);

// Extracts the first entry whose name matches `name` (see PackNamesEqual). On success stores a
// malloc'd buffer of exactly the entry's unpacked size in *out and that size in *outLength and
// returns 1; on any failure stores null and 0 and returns 0. `password` may be null. When
// `reason` is given it receives why the extraction failed (kNone on success). Threads may
// extract at once, each through its own MediaPack.
int PackExtract(std::uint8_t** out, std::uint32_t* outLength, const char* name, MediaPack* pack,
                const char* password, PackRefusal* reason = nullptr);

// The stored names of the pack's entries (directories included), in pack order, read from
// their headers alone: nothing is decoded or checked. The walk ends where extraction's would,
// at a block that does not parse or at a sub-block. Any thread may call it.
std::vector<std::string> PackEntryNames(const MediaPack& pack);

// True when the two names are equal once both separators ('\\' and '/') are read as '_' and
// ASCII letters are upper-cased.
bool PackNamesEqual(const char* requested, const char* stored);
