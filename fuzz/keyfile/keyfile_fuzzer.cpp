// Feeds any bytes to the settings key file as its whole text. It always loads (what GLib cannot
// parse reads as empty) without being changed; a store then succeeds, setting aside an
// unparsable file unchanged, and what was stored loads back to the same values.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/os/sdl/keyfile_registry.h"

namespace {

const std::string& ScratchFile() {
  static const std::string path = [] {
    char folder[] = "/tmp/quellorin-keyfile-fuzz-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    return std::string(folder) + "/quellorin.ini";
  }();
  return path;
}

void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  if (size && std::fwrite(data, 1, size, out) != size) std::abort();
  std::fclose(out);
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  const std::string& file = ScratchFile();
  Write(file, data, size);
  const std::string before(reinterpret_cast<const char*>(data), size);
  RegistryValues values;
  bool created = false;
  // A regular file the process may write always opens: what cannot be parsed reads as empty.
  if (LoadSettingsFile(file, false, true, &values, &created) != ERROR_SUCCESS) std::abort();
  if (created) std::abort();               // the file was there
  if (Read(file) != before) std::abort();  // reading never changes it
  std::remove((file + kSetAsideSuffix).c_str());
  values["Resolution"] = 3;
  if (StoreSettingsFile(file, values) != ERROR_SUCCESS) std::abort();
  // A file that was set aside is kept word for word.
  const std::string aside = Read(file + kSetAsideSuffix);
  if (!aside.empty() && aside != before) std::abort();
  RegistryValues again;
  if (LoadSettingsFile(file, false, false, &again, &created) != ERROR_SUCCESS) std::abort();
  // Names a key file cannot hold are dropped on store; every other value survives as it was.
  for (const auto& [name, value] : values) {
    if (name.empty() || name.find_first_of("=[]\n\r") != std::string::npos) continue;
    auto found = again.find(name);
    if (found == again.end() || found->second != value) std::abort();
  }
  return 0;
}
