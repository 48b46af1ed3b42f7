#include "platform/d3d8/gl/software_driver_preload.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kDriverFile = "swrast_dri.so";

bool AnyRenderNode() {
  DIR* folder = opendir("/dev/dri");
  if (folder == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(folder)) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0) {
      found = true;
      break;
    }
  }
  closedir(folder);
  return found;
}

// The folder of the C library this process runs with ("" when it cannot be told).
std::string CLibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&std::free), &info) == 0 || info.dli_fname == nullptr) return "";
  const std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool SanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;  // the address sanitizer refuses libraries bound within themselves
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

}  // namespace

bool SoftwareDriverPreloadWanted(bool renderNodePresent, const char* alwaysSoftware) {
  if (alwaysSoftware != nullptr && alwaysSoftware[0] != '\0' && std::strcmp(alwaysSoftware, "0") != 0)
    return true;
  return !renderNodePresent;
}

std::vector<std::string> SoftwareDriverFolders(const char* driversPath, const std::string& cLibraryFolder) {
  std::vector<std::string> folders;
  auto add = [&folders](const std::string& folder) {
    if (folder.empty()) return;
    for (const std::string& known : folders)
      if (known == folder) return;
    folders.push_back(folder);
  };
  if (driversPath != nullptr && driversPath[0] != '\0') {
    // Mesa then looks nowhere else, and neither does this.
    const std::string list = driversPath;
    std::size_t begin = 0;
    while (begin <= list.size()) {
      const std::size_t colon = list.find(':', begin);
      const std::size_t end = colon == std::string::npos ? list.size() : colon;
      add(list.substr(begin, end - begin));
      begin = end + 1;
    }
    return folders;
  }
  if (!cLibraryFolder.empty()) {
    add(cLibraryFolder + "/dri");
    // A C library in /lib whose drivers are under /usr/lib (a system whose /lib is its own).
    if (cLibraryFolder.compare(0, 5, "/lib/") == 0 || cLibraryFolder == "/lib") add("/usr" + cLibraryFolder + "/dri");
  }
  for (const char* folder : {"/usr/lib64/dri", "/usr/lib/dri"}) add(folder);
  return folders;
}

bool PreloadSoftwareGlDriver() {
  if (SanitizedBuild()) return false;
  if (!SoftwareDriverPreloadWanted(AnyRenderNode(), std::getenv("LIBGL_ALWAYS_SOFTWARE"))) return false;
  // Mesa ignores LIBGL_DRIVERS_PATH in a set-id process; so does this.
  const char* driversPath = geteuid() == getuid() ? std::getenv("LIBGL_DRIVERS_PATH") : nullptr;
  for (const std::string& folder : SoftwareDriverFolders(driversPath, CLibraryFolder())) {
    const std::string path = folder + "/" + kDriverFile;
    if (access(path.c_str(), R_OK) != 0) continue;
    // Kept for the process's life, as the GL library keeps its driver.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND) != nullptr;
  }
  return false;
}
