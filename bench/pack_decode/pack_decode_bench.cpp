// Decoding speed of packs against zlib, CRC-32 by either path, the cost of a missing name, and
// pack size against gzip -9. Content: every file the real-archiver fixtures hold (decoded once
// with our reader), and the generated scene pack when the build has made it.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "media/media_pack.h"
#include "media/pack_crc32.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, which GeneratedCorpus takes to mean that the
// pack is not built.
Bytes ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool Extract(const Bytes& archive, const std::string& name, Bytes* out) {
  MediaPack pack{archive.data(), static_cast<std::uint32_t>(archive.size()), 0};
  std::uint8_t* bytes = nullptr;
  std::uint32_t length = 0;
  // On failure *out is left as it was; on success the heap block is copied out and freed here.
  if (!PackExtract(&bytes, &length, name.c_str(), &pack, kMediaPackPassword)) return false;
  if (out) out->assign(bytes, bytes + length);
  std::free(bytes);
  return true;
}

// Names of the file entries of an archive.
std::vector<std::string> FileNames(const Bytes& archive) {
  bool solid = false;
  std::vector<PackListedEntry> listed;
  ListPackArchive(archive, &solid, &listed);
  std::vector<std::string> names;
  // In RAR headers these three flag bits, all set, mark a directory instead of a dictionary size:
  // 0x80E0 is skipped, 0x8060 is kept.
  for (const PackListedEntry& e : listed)
    if ((e.flags & 0xE0) != 0xE0) names.push_back(e.name);
  return names;
}

// names[i] and files[i] belong to the same entry, so both are appended together. totalBytes counts
// unpacked content and is the basis of the reported throughput.
struct Corpus {
  std::string label;
  Bytes archive;                   // compressed with rarpack (or the generated pack itself)
  std::vector<std::string> names;  // entries to extract
  std::vector<Bytes> files;        // their contents
  std::size_t totalBytes = 0;
};

Corpus FixtureCorpus(PackStreamMode mode) {
  Corpus c;
  c.label = mode == PackStreamMode::kLzOnly ? "fixtures, LZ only" : "fixtures";
  fs::path dir = fs::path(QUELLORIN_FIXTURES_DIR) / "rar";
  std::ifstream tsv(dir / "expect.tsv");
  std::string line;
  // The first line of the table is read and dropped; the loop below starts with the second.
  std::getline(tsv, line);
  std::set<std::string> seen;
  std::vector<PackInputEntry> entries;
  while (std::getline(tsv, line)) {
    std::vector<std::string> f;
    std::size_t at = 0;
    // Splits at tabs and keeps empty fields. The last field has no tab after it, so it is added
    // after the loop: "a", tab, "b" gives "a" here and "b" below.
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
      f.push_back(line.substr(at, tab - at));
    f.push_back(line.substr(at));
    // The size test comes first because it guards the indexing, and the insert comes last so that
    // a row that is not "ok" does not claim its key in `seen`. Fields 0 and 1 are the archive and
    // the entry to take from it.
    if (f.size() < 4 || f[2] != "ok" || !seen.insert(f[3]).second) continue;  // distinct files
    Bytes content;
    if (!Extract(ReadFile(dir / f[0]), f[1], &content)) continue;
    PackInputEntry e;
    // The running number keeps stored names distinct when two fixture archives hold an entry of
    // the same name, as in f0\a.txt and f1\a.txt.
    e.storedName = "f" + std::to_string(entries.size()) + "\\" + f[1];
    e.bytes = content;
    entries.push_back(e);
  }
  PackArchiveOptions options;
  options.stream.mode = mode;
  c.archive = WritePackArchive(entries, options);
  for (const PackInputEntry& e : entries) {
    c.names.push_back(e.storedName);
    c.files.push_back(e.bytes);
    c.totalBytes += e.bytes.size();
  }
  return c;
}

Corpus GeneratedCorpus() {
  Corpus c;
  c.label = "pack453";
  c.archive = ReadFile(fs::path(QUELLORIN_BUILD_DIR) / "resources/pack453.rar");
  // Returns with no names and no files, which the benchmarks report as a skipped run instead of
  // timing nothing.
  if (c.archive.empty()) return c;
  for (const std::string& name : FileNames(c.archive)) {
    Bytes content;
    // An entry that does not extract is left out of names, files and the byte total alike, so the
    // three stay in step.
    if (!Extract(c.archive, name, &content)) continue;
    c.names.push_back(name);
    c.files.push_back(content);
    c.totalBytes += content.size();
  }
  return c;
}

// 0: the fixtures' files as rarpack packs them (the WAV goes in multimedia mode), 1: the same
// in LZ mode only, 2: the generated scene pack.
const Corpus& GetCorpus(int which) {
  // The first call builds all three corpora, whichever one is asked for. The benchmarks call this
  // ahead of their timed loops, so the cost is not measured.
  static Corpus fixtures = FixtureCorpus(PackStreamMode::kAuto);
  static Corpus fixturesLz = FixtureCorpus(PackStreamMode::kLzOnly);
  static Corpus generated = GeneratedCorpus();
  return which == 0 ? fixtures : which == 1 ? fixturesLz : generated;
}

std::size_t GzipSize(const Bytes& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);  // a gzip member, level 9
  // deflateBound gives the largest possible output, so the single Z_FINISH call below has room to
  // complete.
  Bytes out(deflateBound(&z, data.size()) + 64);
  // zlib declares next_in without const by default; deflate only reads through it.
  z.next_in = const_cast<Bytes::value_type*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  std::size_t n = z.total_out;
  deflateEnd(&z);
  return n;
}

void BM_PackExtract(benchmark::State& state) {
  const Corpus& c = GetCorpus(static_cast<int>(state.range(0)));
  if (c.names.empty()) {
    state.SkipWithError("corpus not available (the generated pack is not built yet)");
    return;
  }
  for (auto _ : state)
    for (const std::string& name : c.names) {
      // Made afresh for each request, so nothing a request may leave in it carries over to the
      // next name.
      MediaPack pack{c.archive.data(), static_cast<std::uint32_t>(c.archive.size()), 0};
      std::uint8_t* out = nullptr;
      std::uint32_t length = 0;
      if (!PackExtract(&out, &length, name.c_str(), &pack, kMediaPackPassword))
        state.SkipWithError("extract failed");
      benchmark::DoNotOptimize(out);
      std::free(out);
    }
  // Counts unpacked bytes, as the zlib benchmark does, so the two rates compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.totalBytes));
  // Worked out after the timed loop. Each file is compressed as a gzip member of its own, so the
  // sum gains nothing from likeness between files.
  std::size_t gzip = 0;
  for (const Bytes& f : c.files) gzip += GzipSize(f);
  state.counters["files"] = static_cast<double>(c.files.size());
  state.counters["content_bytes"] = static_cast<double>(c.totalBytes);
  state.counters["archive_bytes"] = static_cast<double>(c.archive.size());
  state.counters["gzip9_sum_bytes"] = static_cast<double>(gzip);
  state.SetLabel(c.label);
}
BENCHMARK(BM_PackExtract)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress(benchmark::State& state) {
  const Corpus& c = GetCorpus(static_cast<int>(state.range(0)));
  if (c.files.empty()) {
    state.SkipWithError("corpus not available");
    return;
  }
  std::vector<Bytes> packed;
  for (const Bytes& f : c.files) {
    // Goes in as the capacity of z and comes back as the length really written, to which z is then
    // trimmed.
    uLongf size = compressBound(f.size());
    Bytes z(size);
    compress2(z.data(), &size, f.data(), f.size(), 9);
    z.resize(size);
    packed.push_back(z);
  }
  for (auto _ : state)
    for (std::size_t i = 0; i < packed.size(); ++i) {
      // The same ownership as a pack request: a fresh heap buffer per file.
      uLongf size = c.files[i].size();
      std::uint8_t* out = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
      // Here too size is the room available on entry and the unpacked length on return, which is
      // why it is set again for each file.
      uncompress(out, &size, packed[i].data(), packed[i].size());
      benchmark::DoNotOptimize(out);
      std::free(out);
    }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.totalBytes));
  state.SetLabel(c.label);
}
// Corpus 1 is left out because it holds the same files as corpus 0; only their packing differs,
// and zlib does not see that.
BENCHMARK(BM_ZlibUncompress)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// CRC-32 over 1 MiB: 0 the portable tables, 1 carry-less multiplication (when the processor
// has it), 2 zlib's crc32 for comparison.
void BM_PackCrc32(benchmark::State& state) {
  const int way = static_cast<int>(state.range(0));
  // Checked before the loop because the carry-less routine needs instructions this processor may
  // lack.
  if (way == 1 && !PackCrc32HasCarrylessMultiply()) {
    state.SkipWithError("no carry-less multiply on this processor");
    return;
  }
  Bytes data(1 << 20);
  // The shift applies to the whole product and the cast keeps its low byte: i = 0 gives 0, i = 1
  // gives 324027, whose low byte is 0xBB.
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  std::uint32_t value = 0;
  for (auto _ : state) {
    // The pack routines are handed the all-ones starting register, while zlib's crc32 starts from
    // 0 and does the inversion itself. The results are not compared, only kept from being
    // optimised away.
    if (way == 0)
      value = PackCrc32UpdatePortable(0xFFFFFFFFu, data.data(), data.size());
    else if (way == 1)
      value = PackCrc32UpdateCarryless(0xFFFFFFFFu, data.data(), data.size());
    else
      value = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
  state.SetLabel(way == 0 ? "portable" : way == 1 ? "carry-less" : "zlib");
}
BENCHMARK(BM_PackCrc32)->Arg(0)->Arg(1)->Arg(2);

// A request for a name that is not there, in packs of `entries` files of `size` bytes each:
// only headers are read, so the cost follows the entry count and not the sizes.
void BM_MissingNameLookup(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::size_t size = static_cast<std::size_t>(state.range(1));
  // The library may call this function several times for one pair of arguments while it settles
  // the iteration count, so each archive is built once and kept under its (entries, size) key.
  static std::map<std::pair<int, std::size_t>, Bytes> archives;
  // Indexing inserts an empty archive on first use, and empty then means not built yet. References
  // into a std::map stay valid when other keys are added.
  Bytes& archive = archives[{entries, size}];
  if (archive.empty()) {
    std::vector<PackInputEntry> files;
    for (int i = 0; i < entries; ++i) {
      PackInputEntry e;
      e.storedName = "Data\\file" + std::to_string(i) + ".bin";
      e.bytes.assign(size, static_cast<std::uint8_t>(i));
      // Stored without compression, so the archive really grows with `size`; packed, these runs of
      // one repeated byte would shrink to almost nothing.
      e.store = true;
      files.push_back(e);
    }
    archive = WritePackArchive(files, PackArchiveOptions{});
  }
  for (auto _ : state) {
    MediaPack pack{archive.data(), static_cast<std::uint32_t>(archive.size()), 0};
    std::uint8_t* out = nullptr;
    std::uint32_t length = 0;
    benchmark::DoNotOptimize(
        PackExtract(&out, &length, "Data/missing.bin", &pack, kMediaPackPassword));
  }
  state.counters["entries"] = entries;
  state.counters["entry_bytes"] = static_cast<double>(size);
}
// Each entry count is run with small and large files, so a cost that followed size would show
// within a pair. The last pair stops at 65536 bytes: 1024 such files come to 64 MiB, as much as
// 256 files of 262144.
BENCHMARK(BM_MissingNameLookup)
    ->Args({16, 1024})
    ->Args({16, 262144})
    ->Args({256, 1024})
    ->Args({256, 262144})
    ->Args({1024, 1024})
    ->Args({1024, 65536})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
