// rarpack: writes the media packs at build time, lists them, and extracts single files through
// the program's own reader.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "media/media_pack.h"
#include "platform/os/staged_file.h"

namespace fs = std::filesystem;

namespace {

// Printed on standard output for help and on standard error by Usage. The options Create parses
// and the statuses Fail and Usage return are described here and must stay in step.
const char kUsage[] =
    "usage:\n"
    "  rarpack create OUT.rar --root DIR [options] FILE...\n"
    "      Writes a RAR 2.0 archive (version 20, no end block) of the FILEs, named relative\n"
    "      to DIR and stored with backslashes; a FILE that is a directory adds everything\n"
    "      under it in name order. Directory entries are written for every parent folder.\n"
    "      Compressed entries use method 0x33, stored ones 0x30; empty files are stored, and\n"
    "      outside --solid an entry that would not shrink is stored.\n"
    "    --store            store every file\n"
    "    --store-ext EXT    store files ending in .EXT (any case); repeatable, or a\n"
    "                       comma-separated list: --store-ext jpg,jpeg\n"
    "    --solid            one compressed stream through all entries (archive flag 0x0008);\n"
    "                       directories and stored files are written ahead of the stream\n"
    "    --audio            multimedia mode for every compressed block\n"
    "    --lz               LZ mode only (by default each block takes the mode that wins)\n"
    "  rarpack list ARCHIVE\n"
    "      One line per entry: name, unpacked and packed size, method, version, CRC-32.\n"
    "  rarpack extract ARCHIVE NAME OUT\n"
    "      Extracts NAME (either slash, any case) with the program's own reader.\n"
    "Every input (ARCHIVE, each FILE) must be a regular file of at most 1 GiB. OUT is written\n"
    "under a temporary name and renamed when complete: a failed write leaves nothing behind.\n"
    "Control characters in listed names are shown escaped (\\x1b).\n"
    "exit status: 0 success, 1 failure (message on standard error), 2 bad usage.\n";

// Far above any pack the program carries, and below the 4 GiB the reader's sizes can count.
constexpr std::uint64_t kMaxInputBytes = std::uint64_t{1} << 30;

// Reads a whole regular file; anything else (a folder, a device, a pipe) is refused before a
// byte is read, so nothing can read forever. False with *error saying why.
bool ReadFile(const fs::path& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  const std::string name = path.string();
  // O_NONBLOCK keeps the open of a pipe without a writer from waiting, so the type check below
  // gets its chance to refuse it.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = name + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  // Asks the open descriptor, not the path, so the type and size checked belong to the very file
  // that is read.
  bool ok = ::fstat(fd, &info) == 0;
  if (!ok) {
    *error = name + ": " + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    *error = name + ": not a regular file";
    ok = false;
  } else if (static_cast<std::uint64_t>(info.st_size) > kMaxInputBytes) {
    *error = name + ": larger than the 1 GiB limit";
    ok = false;
  }
  if (ok) {
    bytes->resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    // A read may return less than asked, so it repeats until the buffer is full. An interrupted
    // call is retried; end of file or another error leaves got short, which the comparison after
    // the loop turns into a failure.
    while (got < bytes->size()) {
      const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got != bytes->size()) {
      *error = name + ": " + (errno ? std::strerror(errno) : "changed while it was read");
      ok = false;
    }
  }
  ::close(fd);
  return ok;
}

// A name as a terminal may show it: control bytes and DEL as \xNN, a backslash as it is
// (it is the format's separator).
std::string Printable(const std::string& name) {
  std::string out;
  // The bytes must be unsigned: where char is signed, those from 0x80 up would be negative and
  // pass for control characters. As it is, UTF-8 names go through unchanged.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) {
      // Four characters and the terminator: byte 0x1B becomes \x1b.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, hence the cast through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Returns exit status 1, so a command can end with "return Fail(...)".
int Fail(const std::string& message) {
  std::fprintf(stderr, "rarpack: %s\n", message.c_str());
  return 1;
}

// Returns exit status 2 and prints the full usage after the problem.
int Usage(const char* problem) {
  std::fprintf(stderr, "rarpack: %s\n%s", problem, kUsage);
  return 2;
}

// Works in three passes: parse the options, expand the FILEs into names relative to the root, then
// read each file into an entry. The output is written only after the whole archive has been built
// in memory, so an unreadable input stops the command before OUT is touched.
int Create(int argc, char** argv) {
  if (argc < 1) return Usage("create needs OUT.rar");
  std::string outPath = argv[0];
  std::string root;
  PackArchiveOptions options;
  bool storeAll = false;
  std::set<std::string> storeExtensions;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option that lacks its value fails this test and falls through to the "unknown or
    // incomplete" message below.
    if (a == "--root" && i + 1 < argc) {
      root = argv[++i];
    } else if (a == "--store") {
      storeAll = true;
    } else if (a == "--store-ext" && i + 1 < argc) {
      std::string list = argv[++i];
      // For "jpg,.PNG" the first round takes "jpg" and moves to 4; the second finds no comma,
      // takes ".PNG" to the end at 8, stores "png" and moves to 9, which ends the loop. Empty
      // pieces are dropped.
      for (std::size_t at = 0; at <= list.size();) {
        std::size_t comma = std::min(list.find(',', at), list.size());
        std::string ext = Lower(list.substr(at, comma - at));
        if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
        if (!ext.empty()) storeExtensions.insert(ext);
        at = comma + 1;
      }
    } else if (a == "--solid") {
      options.solid = true;
    } else if (a == "--audio") {
      // --audio and --lz set the same field, so the later one on the command line wins.
      options.stream.mode = PackStreamMode::kAudioOnly;
    } else if (a == "--lz") {
      // Only two leading dashes make an option; a name such as "-x" is taken as a file.
      options.stream.mode = PackStreamMode::kLzOnly;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return Usage(("unknown or incomplete option " + a).c_str());
    } else {
      files.push_back(a);
    }
  }
  if (root.empty()) return Usage("create needs --root DIR");
  if (files.empty()) return Usage("create needs at least one FILE");

  // Expand directories, normalise names to forward slashes relative to the root.
  std::vector<std::string> names;
  for (std::string f : files) {
    // Either slash is accepted on input. Names keep forward slashes until they are stored, so the
    // filesystem calls and the parent search below can use them directly.
    std::replace(f.begin(), f.end(), '\\', '/');
    while (!f.empty() && f.back() == '/') f.pop_back();
    fs::path full = fs::path(root) / f;
    std::error_code ec;
    if (fs::is_directory(full, ec)) {
      std::vector<std::string> found;
      for (auto it = fs::recursive_directory_iterator(full, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) found.push_back(fs::relative(it->path(), root).generic_string());
      // Directory iteration has no defined order; sorting makes the same tree give the same
      // archive. Only regular files were collected, so an empty folder gets no entry.
      std::sort(found.begin(), found.end());
      names.insert(names.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(full, ec)) {
      names.push_back(f);
    } else {
      return Fail("no such file: " + Printable(full.string()));
    }
  }

  std::vector<PackInputEntry> entries;
  std::set<std::string> directories;
  for (const std::string& name : names) {
    // Every parent folder gets its entry before the first file inside it.
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      std::string dir = name.substr(0, slash);
      // For "a/b/c.png" the loop yields "a" and then "a/b". The set remembers folders across all
      // names, so each is written once however many files share it.
      if (directories.insert(dir).second) {
        PackInputEntry d;
        d.storedName = dir;
        std::replace(d.storedName.begin(), d.storedName.end(), '/', '\\');
        d.isDirectory = true;
        entries.push_back(d);
      }
    }
    PackInputEntry e;
    e.storedName = name;
    std::replace(e.storedName.begin(), e.storedName.end(), '/', '\\');
    // A parent folder's name is a prefix of this one, so this check bounds the directory entries
    // too.
    if (e.storedName.size() > 259) return Fail("name longer than 259 bytes: " + Printable(name));
    std::string error;
    if (!ReadFile(fs::path(root) / name, &e.bytes, &error))
      return Fail("cannot read " + Printable(error));
    // extension() includes the dot: "Photo.JPG" gives ".jpg" and then "jpg", the form kept in
    // storeExtensions. A file without an extension gives an empty string, which that set never
    // holds.
    std::string ext = Lower(fs::path(name).extension().string());
    if (!ext.empty()) ext.erase(0, 1);
    e.store = storeAll || storeExtensions.count(ext) > 0;
    // Moved, so the file's bytes are not held twice.
    entries.push_back(std::move(e));
  }

  std::vector<std::uint8_t> archive = WritePackArchive(entries, options);
  std::string error;
  if (!WriteWholeFile(outPath, archive.data(), archive.size(), &error))
    return Fail("cannot write " + Printable(error));
  return 0;
}

int List(int argc, char** argv) {
  if (argc != 1) return Usage("list needs ARCHIVE");
  std::vector<std::uint8_t> archive;
  std::string error;
  if (!ReadFile(argv[0], &archive, &error)) return Fail("cannot read " + Printable(error));
  bool solid = false;
  std::vector<PackListedEntry> entries;
  bool ok = ListPackArchive(archive, &solid, &entries);
  // When some headers were readable they are printed first and the damage is reported after the
  // table. An intact archive without entries prints just the heading.
  if (entries.empty() && !ok) return Fail(Printable(argv[0]) + " is not a pack archive");
  std::printf("%-40s %10s %10s %6s %4s %8s\n", "name", "size", "packed", "method", "ver", "crc32");
  for (const PackListedEntry& e : entries) {
    // The three bits form one field in the RAR format, with the dictionary size as its other
    // values, so only all three together mean a directory.
    bool dir = (e.flags & 0x00E0) == 0x00E0;
    std::printf("%-40s %10u %10u %#6x %4u %08x%s%s\n", Printable(e.name).c_str(), e.unpackedSize,
                e.packedSize, e.method, e.version, e.crc, dir ? " dir" : "",
                (e.flags & 0x0010) ? " solid" : "");
  }
  if (!ok) return Fail("archive is damaged after the entries listed");
  return 0;
}

int Extract(int argc, char** argv) {
  if (argc != 3) return Usage("extract needs ARCHIVE NAME OUT");
  std::vector<std::uint8_t> archive;
  std::string error;
  if (!ReadFile(argv[0], &archive, &error)) return Fail("cannot read " + Printable(error));
  // The pack points into archive, which must stay alive and unchanged until PackExtract returns.
  // The size fits 32 bits because ReadFile stops at 1 GiB.
  MediaPack pack{archive.data(), static_cast<std::uint32_t>(archive.size()), 0};
  std::uint8_t* bytes = nullptr;
  std::uint32_t length = 0;
  PackRefusal refusal = PackRefusal::kNone;
  if (!PackExtract(&bytes, &length, argv[1], &pack, kMediaPackPassword, &refusal))
    return Fail("cannot extract " + Printable(argv[1]) + " from " + Printable(argv[0]) + ": " +
                PackRefusalText(refusal));
  bool written = WriteWholeFile(argv[2], bytes, length, &error);
  // The extracted buffer belongs to this function and is released whether or not the write
  // succeeded.
  std::free(bytes);
  if (!written) return Fail("cannot write " + Printable(error));
  return 0;
}

// Each command receives the arguments after its own name, so its argv[0] is the first operand and
// not the program.
int Run(int argc, char** argv) {
  if (argc < 2) return Usage("missing command");
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "create") return Create(argc - 2, argv + 2);
  if (command == "list") return List(argc - 2, argv + 2);
  if (command == "extract") return Extract(argc - 2, argv + 2);
  return Usage(("unknown command " + command).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever goes wrong inside (memory, the file system) ends in a message, not an abort.
  try {
    return Run(argc, argv);
  } catch (const std::exception& failure) {
    return Fail(failure.what());
  } catch (...) {
    return Fail("unexpected failure");
  }
}
