// worldgen: writes every file of the two media packs and the program's pictures from one fixed
// seed. Two runs with the same arguments give byte-identical output.
//
//   worldgen --packs DIR [--bitmaps DIR] [--map OUT.png] [--sheet OUT.png] [--review DIR] [--seed
//   N]
//
// DIR/pack452 and DIR/pack453 receive the packs' files, each with a listing (pack452.list,
// pack453.list) for the packing step.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "world_generator.h"

int main(int argc, char** argv) {
  WorldOptions options;
  for (int i = 1; i < argc; ++i) {
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "worldgen: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    if (!std::strcmp(argv[i], "--packs"))
      options.packsDir = value("--packs");
    else if (!std::strcmp(argv[i], "--bitmaps"))
      options.bitmapsDir = value("--bitmaps");
    else if (!std::strcmp(argv[i], "--map"))
      options.mapPath = value("--map");
    else if (!std::strcmp(argv[i], "--review"))
      options.reviewDir = value("--review");
    else if (!std::strcmp(argv[i], "--sheet"))
      options.sheetPath = value("--sheet");
    else if (!std::strcmp(argv[i], "--seed"))
      options.seed = std::strtoull(value("--seed"), nullptr, 0);
    else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::printf(
          "usage: worldgen [--packs DIR] [--bitmaps DIR] [--map OUT.png] [--sheet OUT.png] "
          "[--review DIR] [--seed N]\n");
      return 0;
    } else {
      std::fprintf(stderr, "worldgen: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (options.packsDir.empty() && options.bitmapsDir.empty() && options.mapPath.empty() &&
      options.sheetPath.empty() && options.reviewDir.empty()) {
    std::fprintf(stderr, "worldgen: nothing to do (see --help)\n");
    return 2;
  }
  return GenerateWorld(options) ? 0 : 1;
}
