#pragma once
// The files of one media pack, written under a folder with the pack's own paths, plus a listing
// that the packing step hands to rarpack. Pack paths use backslashes ("Data\Land.eld"); on disk
// the same path sits below the folder with slashes.

#include <string>
#include <vector>

#include "image_files.h"

class PackFolder {
 public:
  explicit PackFolder(std::string root) : root_(std::move(root)) {}

  // Writes the file; `store` keeps it uncompressed even in a compressed pack (large JPEGs gain
  // nothing from compression). Returns false when the file could not be written or the path
  // was added before.
  bool Add(const std::string& packPath, const FileBytes& bytes, bool store = false);

  // One line per file in the order added: "store <path>" or "compress <path>", path relative to
  // the folder with slashes.
  bool WriteListing(const std::string& listingPath) const;

  const std::string& Root() const { return root_; }
  struct Entry {
    std::string packPath;
    std::size_t size;
    bool store;
  };
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::string root_;
  std::vector<Entry> entries_;
};

std::string DiskRelativePath(const std::string& packPath);
bool WriteWholeFile(const std::string& path, const FileBytes& bytes);
