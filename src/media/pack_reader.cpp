// The archive walk: finds the requested entry block by block, copies or decodes it and checks
// its CRC-32. Every read goes through PackRead, which never reads outside the blob.

#include <cstdlib>
#include <cstring>
#include <memory>

#include "media/media_pack.h"
#include "media/pack_reader.h"

namespace {

constexpr std::uint32_t kMinBlockSize = 7;
constexpr std::uint8_t kMinVersion = 13;
constexpr std::uint8_t kMaxVersion = 20;
// One bit of packed data can repeat the last match, at most 260 bytes: no entry can unpack to
// more than this many bytes per packed byte.
constexpr std::uint64_t kMaxExpansion = 8 * 260;

// Records why the walk stopped (the first reason only) and fails.
bool Refuse(PackReader* r, PackRefusal reason) {
  if (r->refusal == PackRefusal::kNone) r->refusal = reason;
  return false;
}

inline std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

// Reads the signature and the archive header and leaves the cursor at the first block.
bool ReadArchiveHeader(PackReader* r) {
  r->pack->cursor = 0;
  r->wanted = false;
  std::uint8_t signature[kPackSignatureSize];
  if (PackRead(r->pack, signature, kPackSignatureSize) != kPackSignatureSize)
    return Refuse(r, PackRefusal::kNotAPack);
  // Only the two known signatures open; anything else (older formats included) fails at once.
  if (std::memcmp(signature, kPackSignature, kPackSignatureSize) != 0 &&
      std::memcmp(signature, kPackAltSignature, kPackSignatureSize) != 0)
    return Refuse(r, PackRefusal::kNotAPack);
  std::uint8_t h[kPackArchiveHeaderSize];
  if (PackRead(r->pack, h, kPackArchiveHeaderSize) != kPackArchiveHeaderSize)
    return Refuse(r, PackRefusal::kNotAPack);
  r->archive.headCrc = Get16(h);
  r->archive.headType = h[2];
  r->archive.flags = Get16(h + 3);
  r->archive.headSize = Get16(h + 5);
  // A header shorter than what was just read cannot be skipped forward over.
  if (r->archive.headSize < kPackArchiveHeaderSize) return Refuse(r, PackRefusal::kDamagedHeader);
  r->pack->cursor += r->archive.headSize - kPackArchiveHeaderSize;
  return true;
}

bool OpenPack(PackReader* r) {
  if (!ReadArchiveHeader(r)) return false;
  r->decoder.window = static_cast<std::uint8_t*>(std::malloc(kPackWindowSize));
  if (r->decoder.window == nullptr) return Refuse(r, PackRefusal::kOutOfMemory);
  r->decoder.primed = false;
  return true;
}

// Why fewer bytes than a header are left at the cursor: the pack's end (nothing, or the format's
// short end-of-archive block), or a block cut short.
PackRefusal ShortBlockRefusal(const MediaPack* pack) {
  const std::uint32_t left = pack->cursor < pack->size ? pack->size - pack->cursor : 0;
  if (left == 0) return PackRefusal::kNotFound;
  if (left >= kMinBlockSize && pack->data[pack->cursor + 2] == kPackBlockEnd)
    return PackRefusal::kNotFound;
  return PackRefusal::kDamagedHeader;
}

// Returns the header bytes read (0: no further entry, the reason recorded). A sub-block is
// returned as such and recognised by its head type.
std::uint32_t FindNextEntry(PackReader* r) {
  PackEntryHeader* e = &r->entry;
  for (;;) {
    r->blockStart = r->pack->cursor;
    std::uint8_t h[kPackEntryHeaderSize];
    if (PackRead(r->pack, h, kPackEntryHeaderSize) != kPackEntryHeaderSize) {
      Refuse(r, ShortBlockRefusal(r->pack));
      return 0;
    }
    e->headCrc = Get16(h);
    e->headType = h[2];
    e->flags = Get16(h + 3);
    e->headSize = Get16(h + 5);
    e->packSize = Get32(h + 7);
    e->unpackedSize = Get32(h + 11);
    e->hostOs = h[15];
    e->fileCrc = Get32(h + 16);
    e->fileTime = Get32(h + 20);
    e->versionNeeded = h[24];
    e->method = h[25];
    e->nameSize = Get16(h + 26);
    e->attributes = Get32(h + 28);
    e->name[0] = 0;
    if (e->headSize < kMinBlockSize) {
      Refuse(r, PackRefusal::kDamagedHeader);
      return 0;
    }
    std::uint32_t next = r->blockStart + e->headSize;
    if (e->flags & kPackEntryHasData) next += e->packSize;
    // Sizes that wrap the next block to or before this one would walk forever.
    if (static_cast<std::int32_t>(next) <= static_cast<std::int32_t>(r->blockStart)) {
      Refuse(r, PackRefusal::kDamagedHeader);
      return 0;
    }
    r->nextBlock = next;
    if (e->headType == kPackBlockEntry || e->headType == kPackBlockSub) break;
    r->pack->cursor = next;
  }
  if (e->headType == kPackBlockSub) return kPackEntryHeaderSize;
  std::uint32_t nameLength = e->nameSize < kPackNameBuffer - 1 ? e->nameSize : kPackNameBuffer - 1;
  if (nameLength > 0 && PackRead(r->pack, e->name, nameLength) != nameLength) {
    Refuse(r, PackRefusal::kDamagedHeader);
    return 0;
  }
  e->name[nameLength] = 0;
  return kPackEntryHeaderSize + nameLength;
}

bool CheckCrc(PackReader* r) {
  std::uint32_t crc = PackCrc32Update(&r->crc, 0xFFFFFFFFu, r->output, r->entry.unpackedSize);
  return ~crc == r->entry.fileCrc;
}

// The walk never needs the header checksums; they only tell, once an entry failed, whether its
// header was damaged (low 16 bits of the CRC-32 from the head type to the header's end).
bool HeadCrcMatches(PackReader* r) {
  const std::uint64_t end = std::uint64_t{r->blockStart} + r->entry.headSize;
  if (end > r->pack->size) return false;
  const std::uint8_t* from = r->pack->data + r->blockStart + 2;
  const std::uint32_t crc = ~PackCrc32Update(&r->crc, 0xFFFFFFFFu, from, r->entry.headSize - 2);
  return (crc & 0xFFFFu) == r->entry.headCrc;
}

// The entry's data failed: a damaged header explains it before the data is blamed.
bool RefuseEntryData(PackReader* r, PackRefusal dataReason) {
  return Refuse(r, HeadCrcMatches(r) ? dataReason : PackRefusal::kDamagedHeader);
}

// Refuses sizes the entry's data could never produce, before anything is allocated for them.
bool PlausibleSize(const PackReader* r) {
  const PackEntryHeader& e = r->entry;
  std::uint64_t dataStart = std::uint64_t{r->blockStart} + e.headSize;
  std::uint64_t inPack = dataStart < r->pack->size ? r->pack->size - dataStart : 0;
  std::uint64_t packed = e.packSize < inPack ? e.packSize : inPack;
  if (e.method == kPackMethodStored) return e.unpackedSize <= packed;
  return e.unpackedSize <= kMaxExpansion * (packed + 1);
}

bool ProcessEntry(PackReader* r) {
  const PackEntryHeader& e = r->entry;
  if (e.versionNeeded < kMinVersion) return Refuse(r, PackRefusal::kOlderMethod);
  if (e.versionNeeded > kMaxVersion) return Refuse(r, PackRefusal::kNewerMethod);
  // No pack of ours is encrypted; an encrypted entry is refused rather than read as garbage.
  if (e.flags & kPackEntryEncrypted) return Refuse(r, PackRefusal::kEncrypted);
  // Part of a file split over volumes is not the file; only its CRC check would say so.
  if (e.flags & (kPackEntryFromPreviousVolume | kPackEntryIntoNextVolume))
    return Refuse(r, PackRefusal::kOtherVolume);
  r->encryptionLevel = 0;
  // The data follows the whole header, which may be longer than the part that was read.
  r->pack->cursor = r->blockStart + e.headSize;
  r->packedRemaining = e.packSize;
  if (e.method == kPackMethodStored) {
    if (r->output != nullptr) *r->outputLength = PackReadPacked(r, r->output, e.unpackedSize);
  } else {
    r->decoder.remaining = e.unpackedSize;
    if (!PackDecodeEntry(r, (e.flags & kPackEntryContinuesSolid) != 0))
      return RefuseEntryData(r, PackRefusal::kDamagedData);
  }
  if (r->output != nullptr) {
    if (*r->outputLength != e.unpackedSize) return RefuseEntryData(r, PackRefusal::kDamagedData);
    if (!CheckCrc(r)) return RefuseEntryData(r, PackRefusal::kChecksumMismatch);
  }
  return true;
}

bool RunExtraction(PackReader* r) {
  if (!OpenPack(r)) return false;
  bool solid = (r->archive.flags & kPackArchiveSolid) != 0;
  for (;;) {
    if (FindNextEntry(r) == 0) return false;
    if (r->entry.headType == kPackBlockSub) return Refuse(r, PackRefusal::kSubBlock);
    r->wanted = PackNamesEqual(r->requestedName, r->entry.name);
    if (r->wanted) {
      if (!PlausibleSize(r)) return RefuseEntryData(r, PackRefusal::kDamagedData);
      std::size_t bytes = r->entry.unpackedSize > 0 ? r->entry.unpackedSize : 1;
      r->output = static_cast<std::uint8_t*>(std::malloc(bytes));
      if (r->output == nullptr) return Refuse(r, PackRefusal::kOutOfMemory);
      *r->outputLength = 0;
    }
    if (r->wanted || solid) {
      if (!ProcessEntry(r)) return false;
    }
    r->pack->cursor = r->nextBlock;
    if (r->wanted) return true;
  }
}

inline char NameKey(char c) {
  if (c == '\\' || c == '/') return '_';
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c;
}

}  // namespace

std::uint32_t PackRead(MediaPack* pack, void* destination, std::uint32_t n) {
  if (n == 0 || pack->data == nullptr) return 0;
  if (std::uint64_t{pack->cursor} + n > pack->size) return 0;
  std::memcpy(destination, pack->data + pack->cursor, n);
  pack->cursor += n;
  return n;
}

std::uint32_t PackReadPacked(PackReader* r, std::uint8_t* destination, std::uint32_t count) {
  std::uint32_t n = count < r->packedRemaining ? count : r->packedRemaining;
  if (n == 0 || r->pack->data == nullptr) return 0;
  std::uint32_t got = PackRead(r->pack, destination, n);
  r->packedRemaining -= got;
  return got;
}

bool PackNamesEqual(const char* requested, const char* stored) {
  for (std::size_t i = 0;; ++i) {
    if (NameKey(requested[i]) != NameKey(stored[i])) return false;
    if (requested[i] == 0) return true;
  }
}

const char* PackRefusalText(PackRefusal reason) {
  switch (reason) {
    case PackRefusal::kNone: return "no failure";
    case PackRefusal::kNotAPack: return "not a pack archive";
    case PackRefusal::kNotFound: return "no entry of that name";
    case PackRefusal::kDamagedHeader: return "a damaged header";
    case PackRefusal::kSubBlock: return "a sub-block ahead of it that the reader cannot pass";
    case PackRefusal::kEncrypted: return "the entry is encrypted";
    case PackRefusal::kOlderMethod:
      return "the entry needs an older method (format version below 13)";
    case PackRefusal::kNewerMethod:
      return "the entry needs a newer method (format version above 20)";
    case PackRefusal::kOtherVolume: return "the entry is continued in another volume";
    case PackRefusal::kDamagedData: return "the entry's data is damaged or cut short";
    case PackRefusal::kChecksumMismatch: return "a checksum mismatch";
    case PackRefusal::kOutOfMemory: return "out of memory";
  }
  return "unknown failure";
}

int PackExtract(std::uint8_t** out, std::uint32_t* outLength, const char* name, MediaPack* pack,
                const char* password, PackRefusal* reason) {
  if (reason) *reason = PackRefusal::kNotFound;
  if (out == nullptr || outLength == nullptr) return 0;
  // Each extraction has a reader of its own, so threads may extract side by side.
  auto reader = std::make_unique<PackReader>();
  PackReader* r = reader.get();
  PackCrc32BuildTable(&r->crc);

  bool ok = name != nullptr && pack != nullptr;
  // A request longer than any stored name can hold matches nothing; it is not truncated.
  if (ok && std::strlen(name) >= kPackNameBuffer) ok = false;
  if (ok) {
    std::strcpy(r->requestedName, name);
    r->pack = pack;
    if (password != nullptr) {
      std::strncpy(r->password, password, kPackPasswordBuffer - 1);
      r->password[kPackPasswordBuffer - 1] = 0;
    }
    r->output = nullptr;
    r->outputLength = outLength;
    r->decoder.window = nullptr;
    ok = RunExtraction(r);
  }

  explicit_bzero(r->password, sizeof r->password);  // a wipe the compiler may not drop
  std::free(r->decoder.window);
  r->decoder.window = nullptr;
  std::uint8_t* result = ok ? r->output : nullptr;
  if (!ok) {
    std::free(r->output);
    *outLength = 0;
  }
  r->output = nullptr;
  *out = result;
  // A request no stored name could match fails before any walk.
  if (reason)
    *reason = ok                                 ? PackRefusal::kNone
              : r->refusal == PackRefusal::kNone ? PackRefusal::kNotFound
                                                 : r->refusal;
  return ok ? 1 : 0;
}

std::vector<std::string> PackEntryNames(const MediaPack& pack) {
  std::vector<std::string> names;
  MediaPack walked = pack;  // the caller's cursor stays where it was
  auto r = std::make_unique<PackReader>();
  r->pack = &walked;
  if (!ReadArchiveHeader(r.get())) return names;
  while (FindNextEntry(r.get()) != 0 && r->entry.headType != kPackBlockSub) {
    names.emplace_back(r->entry.name);
    walked.cursor = r->nextBlock;
  }
  return names;
}
