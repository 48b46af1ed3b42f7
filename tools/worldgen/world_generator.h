#pragma once
// Runs every generator in a fixed order and writes the packs' folders, the pictures and the map.

#include <cstdint>
#include <string>

struct WorldOptions {
  std::uint64_t seed = 0x5175656c6c6f72ull;  // the world's one fixed seed
  std::string packsDir;                      // receives pack452/ and pack453/ with their listings
  std::string bitmapsDir;  // receives bitmap_432.bmp, bitmap_434.bmp, bitmap_437.bmp, icon_224.ico
                           // and the desktop's icon_NN.png
  std::string mapPath;     // the layout map (PNG)
  std::string reviewDir;   // every generated picture as its own PNG
  std::string sheetPath;   // every generated picture side by side, over a checkerboard (PNG)
};

bool GenerateWorld(const WorldOptions& options);
