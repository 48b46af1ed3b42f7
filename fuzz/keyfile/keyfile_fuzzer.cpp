// Feeds any bytes to the settings key file as its whole text. What loads must store and load
// back to the same values; a file that does not load must refuse a store and stay as it was.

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
  RegistryValues values;
  bool created = false;
  if (LoadSettingsFile(file, false, true, &values, &created) == ERROR_SUCCESS) {
    if (created) std::abort();  // the file was there
    if (StoreSettingsFile(file, values) != ERROR_SUCCESS) std::abort();
    RegistryValues again;
    if (LoadSettingsFile(file, false, false, &again, &created) != ERROR_SUCCESS) std::abort();
    // Names a key file cannot hold are dropped on store; every other value survives as it was.
    for (const auto& [name, value] : values) {
      if (name.empty() || name.find_first_of("=[]\n\r") != std::string::npos) continue;
      auto found = again.find(name);
      if (found == again.end() || found->second != value) std::abort();
    }
  } else {
    const std::string before = Read(file);
    RegistryValues one{{"Resolution", 3}};
    if (StoreSettingsFile(file, one) == ERROR_SUCCESS) std::abort();  // a broken file is never replaced
    if (Read(file) != before) std::abort();
  }
  return 0;
}
