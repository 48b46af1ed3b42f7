// Run: build/startup_floor [--repeat N]
// Extracts every file entry of the two embedded media packs by name, as the loaders ask for
// them, and decodes every image among them with the program's own readers. Prints
//   entries=E images=I bytes=B extract_ms=X decode_ms=D floor_ms=F
// where each time is the fastest of N repeats (default 5), so the figure is the floor and not
// a cold-cache accident.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "media/media_pack.h"
#include "media/pack_format_tables.h"
#include "platform/d3dx8/decoded_image.h"
#include "platform/os/embedded_resources.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times how long it takes to unpack the two embedded media packs and decode their images, with the
// least interference from the rest of the machine. FindPack lists the names of each pack once,
// outside the timing, and RunOnce then extracts and decodes everything on those lists and returns
// its sums as a Pass. The main function repeats that over the same packs and prints the pass with
// the lowest total; a missing pack or a failed extraction ends the run with status 1.
struct EmbeddedPack {
  MediaPack pack{};
  std::vector<std::string> names;
};

// Appends to out->names, so out should start empty. After a false return its contents are not to
// be used.
bool FindPack(int id, EmbeddedPack* out) {
  const EmbeddedResource* resource = FindEmbeddedResource("MEDIADATA", id);
  if (resource == nullptr) return false;
  out->pack = MediaPack{resource->data, static_cast<std::uint32_t>(resource->size), 0};
  std::vector<std::uint8_t> bytes(resource->data, resource->data + resource->size);
  bool solid = false;
  std::vector<PackListedEntry> listed;
  if (!ListPackArchive(bytes, &solid, &listed)) return false;
  for (const PackListedEntry& e : listed)
    if ((e.flags & kPackEntryDirectory) != kPackEntryDirectory) out->names.push_back(e.name);
  return true;
}

struct Pass {
  double extractMs = 0.0;
  double decodeMs = 0.0;
  std::size_t entries = 0, images = 0, bytes = 0;
  bool ok = true;
};

// A failed extraction is reported and skipped so that one run names every bad entry, while ok
// stays false for the caller.
Pass RunOnce(std::vector<EmbeddedPack>& packs) {
  Pass pass;
  for (EmbeddedPack& p : packs) {
    for (const std::string& name : p.names) {
      std::uint8_t* data = nullptr;
      std::uint32_t length = 0;
      Clock::time_point t0 = Clock::now();
      int extracted = PackExtract(&data, &length, name.c_str(), &p.pack, kMediaPackPassword);
      Clock::time_point t1 = Clock::now();
      pass.extractMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
      if (!extracted) {
        std::fprintf(stderr, "startup_floor: cannot extract %s\n", name.c_str());
        pass.ok = false;
        continue;
      }
      ++pass.entries;
      pass.bytes += length;
      // Type detection stays outside both timers. A failed decode still adds its time but is not
      // counted as an image.
      if (DetectImageFileType(data, length) != ImageFileType::kUnknown) {
        DecodedImage image;
        Clock::time_point d0 = Clock::now();
        bool decoded = DecodeImage(data, length, image);
        Clock::time_point d1 = Clock::now();
        pass.decodeMs += std::chrono::duration<double, std::milli>(d1 - d0).count();
        if (decoded) ++pass.images;
      }
      // The extracted buffer belongs to this loop and must outlive the decode above.
      std::free(data);
    }
  }
  return pass;
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = 5;
  // Zero or text that is not a number becomes one repeat; other argument forms keep five.
  if (argc == 3 && std::strcmp(argv[1], "--repeat") == 0) repeats = std::max(1, std::atoi(argv[2]));
  std::vector<EmbeddedPack> packs(2);
  if (!FindPack(kMediaPackInterface, &packs[0]) || !FindPack(kMediaPackScene, &packs[1])) {
    std::fprintf(stderr, "startup_floor: the embedded packs are missing or unreadable\n");
    return 1;
  }
  Pass best;
  double bestTotal = 1e300;
  for (int i = 0; i < repeats; ++i) {
    Pass pass = RunOnce(packs);
    if (!pass.ok) return 1;
    double total = pass.extractMs + pass.decodeMs;
    // Compares sums, so both printed parts come from one pass: 10 + 5 ms beats 9 + 7 ms.
    if (total < bestTotal) {
      bestTotal = total;
      best = pass;
    }
  }
  std::printf("entries=%zu images=%zu bytes=%zu extract_ms=%.1f decode_ms=%.1f floor_ms=%.1f\n",
              best.entries, best.images, best.bytes, best.extractMs, best.decodeMs, bestTotal);
  return 0;
}
