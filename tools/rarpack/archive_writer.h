#pragma once
// Writes a whole pack archive in the RAR 2.0 layout: the signature, the archive header, then
// one header per directory and file (backslash names, version 20, header and file CRCs), each
// file followed by its data, stored (method 0x30) or compressed (method 0x33). No end block:
// the last entry's data ends the archive. In a solid archive the directories and stored files
// come first, in their given order, and the compressed files follow as one stream.

#include <cstdint>
#include <string>
#include <vector>

#include "stream_encoder.h"

struct PackInputEntry {
  std::string storedName;  // backslash-separated
  bool isDirectory = false;
  bool store = false;  // send the bytes as they are
  std::vector<std::uint8_t> bytes;
};

struct PackArchiveOptions {
  bool solid = false;
  PackStreamOptions stream;
};

struct PackWrittenEntry {
  std::string storedName;
  std::uint8_t method = 0x30;
  std::uint32_t packedSize = 0, unpackedSize = 0, crc = 0;
  std::uint32_t lzSegments = 0, audioSegments = 0;
};

std::vector<std::uint8_t> WritePackArchive(const std::vector<PackInputEntry>& entries,
                                           const PackArchiveOptions& options,
                                           std::vector<PackWrittenEntry>* written = nullptr);

// One header of an archive as `rarpack list` shows it.
struct PackListedEntry {
  std::string name;
  std::uint16_t flags = 0;
  std::uint8_t version = 0, method = 0;
  std::uint32_t packedSize = 0, unpackedSize = 0, crc = 0;
};

// Walks the headers of an archive; false when it is not one or a header is broken.
bool ListPackArchive(const std::vector<std::uint8_t>& archive, bool* solid,
                     std::vector<PackListedEntry>* entries);
