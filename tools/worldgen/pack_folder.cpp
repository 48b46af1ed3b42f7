/*
 * Writes each file of a pack to disk first and records it second, then turns the records into a
 * text listing. Add must therefore have been called for all files before WriteListing, which
 * covers only what is recorded by then.
 */
#include "pack_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

std::string DiskRelativePath(const std::string& packPath) {
  std::string out = packPath;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool WriteWholeFile(const std::string& path, const FileBytes& bytes) {
  std::error_code ec;
  std::filesystem::path p(path);
  // The error code is not examined here: if the folder could not be made, opening the stream fails
  // and returns false.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool PackFolder::Add(const std::string& packPath, const FileBytes& bytes, bool store) {
  for (const Entry& e : entries_)
    if (e.packPath == packPath) {
      std::fprintf(stderr, "worldgen: %s added twice\n", packPath.c_str());
      return false;
    }
  if (!WriteWholeFile(root_ + "/" + DiskRelativePath(packPath), bytes)) {
    std::fprintf(stderr, "worldgen: cannot write %s\n", packPath.c_str());
    return false;
  }
  // Reached only after a successful write, so a failed path is not listed and may be added again.
  entries_.push_back({packPath, bytes.size(), store});
  return true;
}

bool PackFolder::WriteListing(const std::string& listingPath) const {
  std::string text;
  for (const Entry& e : entries_)
    text += std::string(e.store ? "store " : "compress ") + DiskRelativePath(e.packPath) + "\n";
  return WriteWholeFile(listingPath, FileBytes(text.begin(), text.end()));
}
