/*
 * Builds a RAR 2.0 archive in memory and walks the headers of one. WritePackArchive emits the
 * signature and archive header, orders the entries, and passes each file that is to be compressed
 * through one PackStreamEncoder before writing its header and data. EntryHeader lays out the
 * fields that ListPackArchive reads back by fixed offset, so the two must change together. Each
 * header is sealed with its CRC after its last field is in place.
 */
#include "archive_writer.h"

#include <algorithm>
#include <cstring>

#include "media/pack_crc32.h"
#include "media/pack_format_tables.h"

namespace {

constexpr std::uint8_t kHostWin32 = 2;
constexpr std::uint8_t kVersion = 20;
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeArchive = 0x20;
// The upper half, 0x5021, is the DOS date: 40 years after 1980, month 1, day 1. The zero lower
// half is midnight.
constexpr std::uint32_t kFixedDosTime = 0x50210000;  // 2020-01-01 00:00: packs are reproducible

// The table is built on the first call and shared by later ones; the language guarantees a local
// static is initialised once, even with several threads.
const PackCrc32Table& CrcTable() {
  static PackCrc32Table table = [] {
    PackCrc32Table t;
    PackCrc32BuildTable(&t);
    return t;
  }();
  return table;
}

// PackCrc32Update takes and returns the raw register, so the all-ones start and the final
// complement of CRC-32 are applied here.
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t n) {
  return ~PackCrc32Update(&CrcTable(), 0xFFFFFFFFu, bytes, n);
}

// Little-endian, low byte first: 0x1234 becomes 34 12. Bits above 16 are dropped, so sizes passed
// here must fit 16 bits.
void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// Stores the low 16 bits of the CRC-32 of everything after the two CRC bytes: 0x12345678 gives 78
// 56. Call it last, since a field changed afterwards would no longer match.
void SealHeader(std::vector<std::uint8_t>& header) {
  std::uint32_t crc = Crc32(header.data() + 2, header.size() - 2);
  header[0] = static_cast<std::uint8_t>(crc);
  header[1] = static_cast<std::uint8_t>(crc >> 8);
}

// Fields land at fixed offsets: packed size 7, unpacked size 11, host 15, CRC 16, time 20, version
// 24, method 25, name size 26, attributes 28, name 32. The two CRC bytes start as zero
// placeholders for SealHeader.
std::vector<std::uint8_t> EntryHeader(const std::string& name, std::uint16_t flags,
                                      std::uint32_t packed, std::uint32_t unpacked,
                                      std::uint32_t crc, std::uint8_t method,
                                      std::uint32_t attributes) {
  std::vector<std::uint8_t> h;
  Put16(h, 0);
  h.push_back(kPackBlockEntry);
  Put16(h, flags);
  Put16(h, static_cast<std::uint32_t>(kPackEntryHeaderSize + name.size()));
  Put32(h, packed);
  Put32(h, unpacked);
  h.push_back(kHostWin32);
  Put32(h, crc);
  Put32(h, kFixedDosTime);
  h.push_back(kVersion);
  h.push_back(method);
  Put16(h, static_cast<std::uint32_t>(name.size()));
  Put32(h, attributes);
  h.insert(h.end(), name.begin(), name.end());
  SealHeader(h);
  return h;
}

}  // namespace

std::vector<std::uint8_t> WritePackArchive(const std::vector<PackInputEntry>& entries,
                                           const PackArchiveOptions& options,
                                           std::vector<PackWrittenEntry>* written) {
  std::vector<std::uint8_t> out(kPackSignature, kPackSignature + kPackSignatureSize);
  std::vector<std::uint8_t> archive;
  Put16(archive, 0);
  archive.push_back(kPackBlockArchive);
  Put16(archive, options.solid ? kPackArchiveSolid : 0);
  Put16(archive, kPackArchiveHeaderSize);
  Put16(archive, 0);
  Put32(archive, 0);
  SealHeader(archive);
  out.insert(out.end(), archive.begin(), archive.end());

  // A solid archive puts directories and stored files ahead of the compressed stream: other
  // readers restart or lose the stream at an entry in its middle that is not part of it.
  std::vector<const PackInputEntry*> order;
  // Pointers are sorted instead of entries, so no file bytes are copied; they stay valid because
  // the caller's vector is not touched.
  for (const PackInputEntry& e : entries) order.push_back(&e);
  if (options.solid) {
    auto outsideStream = [](const PackInputEntry* e) {
      return e->isDirectory || e->store || e->bytes.empty();
    };
    // A stable partition keeps the given order inside both groups, so a folder still precedes the
    // files in it.
    std::stable_partition(order.begin(), order.end(), outsideStream);
  }

  PackStreamEncoder encoder(options.stream);
  bool streamStarted = false;
  for (const PackInputEntry* entry : order) {
    const PackInputEntry& e = *entry;
    PackWrittenEntry w;
    w.storedName = e.storedName;
    // Once the solid stream has begun every later entry carries the continuation flag.
    const std::uint16_t solidFlag = options.solid && streamStarted ? kPackEntryContinuesSolid : 0;
    if (e.isDirectory) {
      std::vector<std::uint8_t> h =
          EntryHeader(e.storedName, kPackEntryHasData | kPackEntryDirectory | solidFlag, 0, 0, 0,
                      kPackMethodStored, kAttributeDirectory);
      out.insert(out.end(), h.begin(), h.end());
      if (written) written->push_back(w);
      continue;
    }
    const std::uint32_t size = static_cast<std::uint32_t>(e.bytes.size());
    w.unpackedSize = size;
    w.crc = Crc32(e.bytes.data(), e.bytes.size());
    std::vector<std::uint8_t> packed;
    bool stored = e.store || size == 0;
    bool continues = false;
    if (!stored) {
      continues = options.solid && streamStarted;
      // False for the first compressed entry of a solid archive and for every entry of a plain
      // one, which makes the encoder drop its history.
      encoder.BeginEntry(continues);
      encoder.EncodeEntry(e.bytes.data(), e.bytes.size());
      packed = encoder.FinishEntry();
      w.lzSegments = encoder.lzSegments();
      w.audioSegments = encoder.audioSegments();
      // Outside a solid stream nothing depends on this entry: store it when that is smaller.
      if (!options.solid && packed.size() >= size) {
        stored = true;
        w.lzSegments = w.audioSegments = 0;
      } else {
        // Set in plain archives too, but its readers also test options.solid, so it has no effect
        // there.
        streamStarted = true;
      }
    }
    std::uint16_t flags = kPackEntryHasData | kPackEntryDictionary1M |
                          (continues ? kPackEntryContinuesSolid : solidFlag);
    w.method = stored ? kPackMethodStored : kPackMethodCompressed;
    const std::vector<std::uint8_t>& data = stored ? e.bytes : packed;
    w.packedSize = static_cast<std::uint32_t>(data.size());
    std::vector<std::uint8_t> h =
        EntryHeader(e.storedName, flags, w.packedSize, size, w.crc, w.method, kAttributeArchive);
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), data.begin(), data.end());
    if (written) written->push_back(w);
  }
  return out;
}

// Entries are appended as they are read, so after a false return the caller still holds those
// before the damage. *solid is written only once the signature matches.
bool ListPackArchive(const std::vector<std::uint8_t>& a, bool* solid,
                     std::vector<PackListedEntry>* entries) {
  auto get16 = [&](std::size_t at) { return static_cast<std::uint32_t>(a[at] | a[at + 1] << 8); };
  auto get32 = [&](std::size_t at) { return get16(at) | get16(at + 2) << 16; };
  // 20 bytes are the 7-byte signature plus the 13-byte archive header, which covers the fixed
  // reads of flags at 10 and size at 12.
  if (a.size() < 20 || std::memcmp(a.data(), kPackSignature, kPackSignatureSize) != 0) return false;
  *solid = (get16(7 + 3) & kPackArchiveSolid) != 0;
  std::size_t at = 7 + get16(7 + 5);
  while (at < a.size()) {
    if (a.size() - at < 7) return false;
    std::uint32_t type = a[at + 2], flags = get16(at + 3), headSize = get16(at + 5);
    // A header of at least 7 bytes also makes every round advance, so the walk ends.
    if (headSize < 7 || a.size() - at < headSize) return false;
    std::uint64_t dataSize = 0;
    if (flags & kPackEntryHasData) {
      // The data size occupies bytes 7 to 10 of the header, hence at least 11.
      if (headSize < 11) return false;
      dataSize = get32(at + 7);
    }
    // Blocks of other types are stepped over by their header and data size.
    if (type == kPackBlockEntry) {
      if (headSize < kPackEntryHeaderSize) return false;
      PackListedEntry e;
      e.flags = static_cast<std::uint16_t>(flags);
      e.packedSize = get32(at + 7);
      e.unpackedSize = get32(at + 11);
      e.crc = get32(at + 16);
      e.version = a[at + 24];
      e.method = a[at + 25];
      std::uint32_t nameSize = get16(at + 26);
      if (32 + nameSize > headSize) return false;
      e.name.assign(reinterpret_cast<const char*>(a.data() + at + 32), nameSize);
      entries->push_back(e);
    }
    at += headSize + dataSize;
  }
  // Data that claims to run past the end carries the position beyond a.size(), which ends the loop
  // and fails here.
  return at == a.size();
}
