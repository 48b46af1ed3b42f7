#pragma once
// The reader's state during one extraction. Every extraction makes its own, so any thread may
// extract (each from its own MediaPack, whose cursor the walk moves).

#include <cstdint>

#include "media/media_pack.h"
#include "media/pack_crc32.h"
#include "media/pack_decoder.h"
#include "media/pack_format_tables.h"

constexpr std::uint32_t kPackNameBuffer = 260;      // names up to 259 bytes
constexpr std::uint32_t kPackPasswordBuffer = 255;  // passwords up to 254 bytes

struct PackArchiveHeader {
  std::uint16_t headCrc;
  std::uint8_t headType;
  std::uint16_t flags;
  std::uint16_t headSize;
};

struct PackEntryHeader {
  std::uint16_t headCrc;
  std::uint8_t headType;
  std::uint16_t flags;
  std::uint16_t headSize;
  std::uint32_t packSize;
  std::uint32_t unpackedSize;
  std::uint8_t hostOs;
  std::uint32_t fileCrc;
  std::uint32_t fileTime;
  std::uint8_t versionNeeded;
  std::uint8_t method;
  std::uint16_t nameSize;
  std::uint32_t attributes;
  char name[kPackNameBuffer];
};

struct PackReader {
  MediaPack* pack;
  char requestedName[kPackNameBuffer];
  char password[kPackPasswordBuffer];

  PackArchiveHeader archive;
  PackEntryHeader entry;
  std::uint32_t blockStart;
  std::uint32_t nextBlock;
  bool wanted;

  std::uint32_t packedRemaining;  // packed bytes of the current entry not yet read
  std::uint32_t encryptionLevel;  // always 0: encrypted entries are refused

  std::uint8_t* output;         // the wanted entry's buffer, null before it is found
  std::uint32_t* outputLength;  // the caller's length: bytes delivered so far

  PackCrc32Table crc;
  PackDecoder decoder;

  PackRefusal refusal;  // why the walk stopped, once it failed
};

// Reads `count` bytes of the current entry's packed data (fewer at its end); 0 when none.
std::uint32_t PackReadPacked(PackReader* reader, std::uint8_t* destination, std::uint32_t count);

// Copies n bytes from the pack at its cursor; reads nothing and returns 0 when n is 0 or the
// bytes are not all there.
std::uint32_t PackRead(MediaPack* pack, void* destination, std::uint32_t n);
