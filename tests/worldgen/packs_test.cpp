// The built packs hold every generated file, stored or compressed as each pack wants, and a
// second generation and packing gives the same bytes.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "world_pack_fixture.h"

namespace {

using worldtest::BuildPath;
using worldtest::Pack;
using worldtest::ReadWholeFile;

// One entry of a pack's .list file, which holds a mode word and a path for each generated file.
struct ListedFile {
  bool store;
  std::string path;  // with slashes, relative to the pack's folder
};

// The words are split at white space, so a path must not hold a blank: one would shift every later
// pair. An empty file gives an empty list, which the first test rejects before looping.
std::vector<ListedFile> Listing(const std::string& path) {
  std::vector<ListedFile> out;
  std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string mode, file;
  while (in >> mode >> file) out.push_back({mode == "store", file});
  // Only the exact word "store" sets the flag; any other mode word reads as false.
  return out;
}

// The methods `rarpack list` reports, by entry name.
std::map<std::string, std::string> ListedMethods(const std::string& archive) {
  std::map<std::string, std::string> methods;
  std::string command = BuildPath("rarpack") + " list " + archive;
  FILE* p = popen(command.c_str(), "r");
  // With no pipe the map stays empty, and the caller's count check then fails for each file
  // instead of passing unseen.
  if (!p) return methods;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    std::istringstream in(line);
    std::string name, size, packed, method;
    // A line with fewer than four words is skipped. Only the first and fourth words are kept; size
    // and packed are read just to step over their columns.
    if (in >> name >> size >> packed >> method) methods[name] = method;
  }
  // The tool's exit status is not looked at; a failed run shows up as names missing from the map.
  pclose(p);
  return methods;
}

// Takes its argument by value because it changes the characters in place. The listing uses
// slashes, while the archive's entries are named with backslashes.
std::string Backslashed(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

TEST(WorldPacks, EveryGeneratedFileIsInItsPackUnchanged) {
  for (int id : {452, 453}) {
    const std::string folder = BuildPath("resources/world/pack" + std::to_string(id));
    std::vector<ListedFile> files = Listing(folder + ".list");
    ASSERT_FALSE(files.empty());
    std::map<std::string, std::string> methods =
        ListedMethods(BuildPath("resources/pack" + std::to_string(id) + ".rar"));
    for (const ListedFile& f : files) {
      SCOPED_TRACE(f.path);
      std::vector<std::uint8_t> disk = ReadWholeFile(folder + "/" + f.path);
      ASSERT_FALSE(disk.empty());
      EXPECT_EQ(disk, Pack(id).Extract(Backslashed(f.path)));
      // The count comes before the lookup because operator[] would insert an empty method for a
      // missing name and hide the real cause.
      ASSERT_EQ(1u, methods.count(Backslashed(f.path))) << "not listed with backslashes";
      const std::string& method = methods[Backslashed(f.path)];
      // The length check keeps size() - 4 from wrapping below zero, which would make substr throw
      // on a very short path.
      bool jpeg = f.path.size() > 4 && (f.path.substr(f.path.size() - 4) == ".jpg" ||
                                        f.path.substr(f.path.size() - 4) == ".JPG");
      if (id == 452 || jpeg) {
        EXPECT_EQ("0x30", method);  // stored
      } else if (disk.size() > 1024) {
        // Files of 1024 bytes or less in pack 453 are not held to either method, unless they are
        // JPEGs.
        EXPECT_EQ("0x33", method);
      }
    }
  }
}

TEST(WorldPacks, BothPacksHoldWhatTheLoadersAskFor) {
  // Some names have slashes and some backslashes, so the lookup has to match both spellings to the
  // same kind of entry.
  for (const char* name :
       {"Data/Cam_Tracks.evd", "Data/Road.erd", "Data/Land.eld", "Data/grass.egr",
        "Data/Billboard.ebl", "Data/SkyBox.esb", "shaders\\BillBoard.vsh", "shaders\\WaterFall.vsh",
        "shaders\\River.vsh", "shaders\\grass.vsh", "Texture\\grass5.tga", "Texture\\smoke.tga",
        "Texture\\corona.tga", "Texture\\coronacircle.tga", "Texture\\coronaringa.tga"})
    EXPECT_FALSE(Pack(453).Extract(name).empty()) << name;
  for (int k = 0; k < 10; ++k)
    EXPECT_FALSE(Pack(453).Extract("Texture\\tree0" + std::to_string(k) + ".tga").empty()) << k;
  EXPECT_FALSE(Pack(452).Extract("Notification\\Loader.jpg").empty());
}

// Generates the world again into a fresh folder, packs it the way the build does and compares
// everything with the build's output.
TEST(WorldPacks, GenerationAndPackingAreReproducible) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that go on at the same time out of each other's folders.
  const fs::path dir =
      fs::temp_directory_path() / ("worldgen_repeat_" + std::to_string(::getpid()));
  // Clears what an earlier run with the same id may have left, so that stale files cannot take
  // part in the comparison.
  fs::remove_all(dir);
  ASSERT_TRUE(worldtest::Run(BuildPath("worldgen") + " --packs " + dir.string() +
                             "/world --bitmaps " + dir.string() + "/bitmaps"));
  const std::string script =
      std::string(QUELLORIN_SOURCE_DIR) + "/tools/worldgen/pack_listing.cmake";
  for (int id : {452, 453}) {
    const std::string pack = "pack" + std::to_string(id);
    const std::string list = (dir / "world" / (pack + ".list")).string();
    // The lists are compared first: once they agree, walking the fresh one covers the build's
    // files too.
    EXPECT_EQ(ReadWholeFile(BuildPath("resources/world/" + pack + ".list")), ReadWholeFile(list));
    for (const ListedFile& f : Listing(list))
      EXPECT_EQ(ReadWholeFile(BuildPath("resources/world/" + pack + "/" + f.path)),
                ReadWholeFile((dir / "world" / pack / f.path).string()))
          << f.path;
    const std::string out = (dir / (pack + ".rar")).string();
    // The mode has to match the one the build used for each pack, or the archives would differ
    // even with equal contents.
    ASSERT_TRUE(worldtest::Run("cmake -DRARPACK=" + BuildPath("rarpack") + " -DLISTING=" + list +
                               " -DROOT=" + (dir / "world" / pack).string() + " -DOUT=" + out +
                               " -DMODE=" + (id == 452 ? "store" : "compress") + " -P " + script));
    // Compares whole archives, so entry order and headers must repeat as well as the packed data.
    EXPECT_EQ(ReadWholeFile(BuildPath("resources/" + pack + ".rar")), ReadWholeFile(out)) << pack;
  }
  for (const char* b : {"bitmap_432.bmp", "bitmap_434.bmp", "bitmap_437.bmp", "icon_224.ico"})
    EXPECT_EQ(ReadWholeFile(BuildPath(std::string("resources/world_bitmaps/") + b)),
              ReadWholeFile((dir / "bitmaps" / b).string()))
        << b;
  // A failed ASSERT returns before this line and leaves the folder on disk.
  fs::remove_all(dir);
}

}  // namespace
