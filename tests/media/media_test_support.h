/*
 * Builds inputs for the media tests, packs them in memory and runs the extractor on the result. A
 * test typically makes content with the seeded generators, wraps it with File or Directory, passes
 * the entries to MakeArchive, may alter header bytes with Put16 and Put32, and hands the archive
 * to ExtractEntry, whose Extraction it then checks. The generators depend only on their arguments,
 * so a failing case can be repeated with the same bytes. The file, command and hash helpers stand
 * apart from this path and share no state with it.
 */
#pragma once
// Helpers of the media tests: files, temporary folders, commands, SHA-256, and archives built
// in memory with the pack writer.

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "media/media_pack.h"

namespace media_test {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  // Opening the stream would not create missing folders, so they are made first.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under the system's temporary directory, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quellorin-media-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and it returns a
    // pointer into pattern; path_ takes its own copy before pattern goes away.
    char* made = mkdtemp(pattern.data());
    // On failure the path stays empty, which the destructor takes as nothing to remove.
    path_ = made ? made : "";
  }
  ~TempDir() {
    // With an error_code, file system errors do not throw; an exception leaving a destructor would
    // end the program.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Makes one shell word of s. Inside single quotes only the quote itself is special, so each one
// closes the string, adds an escaped quote and opens the string again: it's becomes 'it'\''s'.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// exitCode stays -1 when the pipe cannot be opened, and is -1 too when the shell is ended by a
// signal instead of exiting.
inline CommandResult RunCommand(const std::string& command) {
  CommandResult r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
  // The output is read to its end before this call, since closing the pipe early could stop a
  // command that is still writing.
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::string Sha256Hex(const Bytes& data) {
  static const std::uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
      0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
      0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
      0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
      0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
      0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
      0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
      0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
      0xc67178f2};
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  Bytes m = data;
  std::uint64_t bits = std::uint64_t{data.size()} * 8;
  // Padding is a 0x80 byte, zeros up to 56 modulo 64, then the bit count as eight big-endian
  // bytes, so the total is a multiple of 64. Data of 55 bytes fits one block; 56 bytes need two.
  m.push_back(0x80);
  while (m.size() % 64 != 56) m.push_back(0);
  for (int i = 7; i >= 0; --i) m.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
  for (std::size_t off = 0; off < m.size(); off += 64) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = std::uint32_t{m[off + 4 * i]} << 24 | std::uint32_t{m[off + 4 * i + 1]} << 16 |
             std::uint32_t{m[off + 4 * i + 2]} << 8 | m[off + 4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t t1 =
          hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
  }
  // Each call below writes eight digits and a terminator that the next call overwrites; the last
  // terminator lands on hex[64], hence 65 bytes.
  char hex[65];
  for (int i = 0; i < 8; ++i) std::snprintf(hex + 8 * i, 9, "%08x", h[i]);
  return std::string(hex, 64);
}

// Test content of a few kinds.
inline Bytes TextBytes(std::size_t size, unsigned seed) {
  static const char* words[] = {"river ",  "stone ", "the ", "waterfall ", "fern ",  "moss ",
                                "light\n", "bird ",  "of ",  "valley ",    "grass ", "and "};
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < size) {
    const char* w = words[rng() % 12];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  // Whole words can overshoot the size, so the last one is cut to fit.
  b.resize(size);
  return b;
}

inline Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(size);
  for (auto& v : b) v = static_cast<std::uint8_t>(rng());
  return b;
}

// Interleaved 8-bit samples of `channels` slowly varying tones with a little noise.
inline Bytes AudioBytes(std::size_t frames, unsigned channels, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b;
  for (std::size_t i = 0; i < frames; ++i)
    for (unsigned c = 0; c < channels; ++c) {
      // The two sines together stay within 120 either side of zero and the noise adds 0 to 2, so
      // around the offset 128 the samples lie between 8 and 250 and do not wrap.
      double v = 100 * std::sin(i * (0.013 + 0.007 * c)) + 20 * std::sin(i * 0.091 * (c + 1));
      b.push_back(
          static_cast<std::uint8_t>(128 + static_cast<int>(v) + static_cast<int>(rng() % 3)));
    }
  return b;
}

// The content is taken by value and moved into the entry, so a caller that still needs its bytes
// passes a copy.
inline PackInputEntry File(const std::string& name, Bytes bytes, bool store = false) {
  PackInputEntry e;
  e.storedName = name;
  e.bytes = std::move(bytes);
  e.store = store;
  return e;
}

inline PackInputEntry Directory(const std::string& name) {
  PackInputEntry e;
  e.storedName = name;
  e.isDirectory = true;
  return e;
}

inline Bytes MakeArchive(const std::vector<PackInputEntry>& entries, bool solid = false,
                         PackStreamMode mode = PackStreamMode::kAuto,
                         std::vector<PackWrittenEntry>* written = nullptr) {
  PackArchiveOptions options;
  options.solid = solid;
  options.stream.mode = mode;
  return WritePackArchive(entries, options, written);
}

struct Extraction {
  int result = -1;
  bool nullOut = false;  // out was set to null
  bool zeroLength = false;
  Bytes bytes;  // the delivered buffer, on success
  PackRefusal refusal = PackRefusal::kNone;
  // Only a result of exactly 0 with both out-values cleared counts; the initial -1 does not pass.
  bool FailedCleanly() const { return result == 0 && nullOut && zeroLength; }
};

// Runs PackExtract on `archive` with poisoned out-values, so a failure that leaves them
// untouched is seen.
inline Extraction ExtractEntry(const Bytes& archive, const char* name,
                               const char* password = kMediaPackPassword) {
  MediaPack pack{archive.empty() ? nullptr : archive.data(),
                 static_cast<std::uint32_t>(archive.size()), 0};
  static std::uint8_t poison;
  std::uint8_t* out = &poison;
  std::uint32_t length = 12345;
  Extraction x;
  x.result = PackExtract(&out, &length, name, &pack, password, &x.refusal);
  x.nullOut = out == nullptr;
  x.zeroLength = length == 0;
  // On success the buffer belongs to the caller, so it is copied and then released with free.
  // After a failure out may still point at poison, which must not be freed.
  if (x.result == 1 && out != nullptr) {
    x.bytes.assign(out, out + length);
    std::free(out);
  }
  return x;
}

// Offset of the first entry header in archives the writer makes.
constexpr std::size_t kFirstEntry = 7 + 13;

// Little-endian and in place: 0x1234 puts 0x34 at the offset and 0x12 after it. Both bytes must
// already exist, as the vector is not grown.
inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

}  // namespace media_test
