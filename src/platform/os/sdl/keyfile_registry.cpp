#include "platform/os/sdl/keyfile_registry.h"

#include <glib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kGroup = "Quellorin";

std::string ParentFolder(const std::string& file) {
  std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : file.substr(0, slash);
}

// Parses the whole text as a decimal number of at most 32 bits.
bool ParseDword(const char* text, DWORD* out) {
  if (!text) return false;
  while (*text == ' ') ++text;
  if (*text < '0' || *text > '9') return false;
  unsigned long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + static_cast<unsigned>(*text - '0');
    if (value > 0xFFFFFFFFull) return false;
  }
  while (*text == ' ') ++text;
  if (*text) return false;
  *out = static_cast<DWORD>(value);
  return true;
}

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

// Loads and checks the file; false when it cannot be read or parsed.
bool ReadKeyFile(const std::string& file, GKeyFile* keyFile, RegistryValues* values) {
  GError* error = nullptr;
  if (!g_key_file_load_from_file(keyFile, file.c_str(), G_KEY_FILE_KEEP_COMMENTS, &error)) {
    g_clear_error(&error);
    return false;
  }
  if (!g_key_file_has_group(keyFile, kGroup)) return true;
  gsize count = 0;
  gchar** keys = g_key_file_get_keys(keyFile, kGroup, &count, nullptr);
  bool ok = true;
  for (gsize i = 0; keys && i < count && ok; ++i) {
    gchar* raw = g_key_file_get_value(keyFile, kGroup, keys[i], nullptr);
    DWORD value = 0;
    ok = ParseDword(raw, &value);
    if (ok && values) (*values)[keys[i]] = value;
    g_free(raw);
  }
  g_strfreev(keys);
  return ok;
}

bool MakeFolders(const std::string& folder) {
  return g_mkdir_with_parents(folder.c_str(), 0700) == 0;
}

}  // namespace

bool IsSettingsKeyPath(const std::string& path) {
  return g_ascii_strcasecmp(path.c_str(), "Software\\Orvandel\\Quellorin") == 0;
}

std::string SettingsFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      struct passwd* entry = getpwuid(getuid());
      home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return std::string();
    base = std::string(home) + "/.config";
  }
  return base + "/orvandel/quellorin.ini";
}

LONG LoadSettingsFile(const std::string& file, bool create, bool forWrite, RegistryValues* values,
                      bool* created) {
  if (file.empty()) return ERROR_ACCESS_DENIED;
  values->clear();
  struct stat info{};
  if (::stat(file.c_str(), &info) != 0) {
    if (errno != ENOENT) return ERROR_ACCESS_DENIED;
    if (!create) return ERROR_FILE_NOT_FOUND;
    // A missing key is created empty.
    if (StoreSettingsFile(file, RegistryValues{}) != ERROR_SUCCESS) return ERROR_ACCESS_DENIED;
    *created = true;
    return ERROR_SUCCESS;
  }
  if (!S_ISREG(info.st_mode)) return ERROR_ACCESS_DENIED;
  if (::access(file.c_str(), R_OK) != 0) return ERROR_ACCESS_DENIED;
  if (forWrite && (::access(file.c_str(), W_OK) != 0 ||
                   ::access(ParentFolder(file).c_str(), W_OK | X_OK) != 0))
    return ERROR_ACCESS_DENIED;
  std::unique_ptr<GKeyFile, KeyFileDeleter> keyFile(g_key_file_new());
  if (!ReadKeyFile(file, keyFile.get(), values)) {
    values->clear();
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

LONG StoreSettingsFile(const std::string& file, const RegistryValues& values) {
  if (file.empty()) return ERROR_ACCESS_DENIED;
  std::unique_ptr<GKeyFile, KeyFileDeleter> keyFile(g_key_file_new());
  struct stat info{};
  if (::stat(file.c_str(), &info) == 0) {
    // Keep whatever else the file holds; never replace a file that does not parse.
    if (!S_ISREG(info.st_mode) || ::access(file.c_str(), W_OK) != 0) return ERROR_ACCESS_DENIED;
    if (!ReadKeyFile(file, keyFile.get(), nullptr)) return ERROR_ACCESS_DENIED;
    g_key_file_remove_group(keyFile.get(), kGroup, nullptr);
  } else if (errno != ENOENT || !MakeFolders(ParentFolder(file))) {
    return ERROR_ACCESS_DENIED;
  }
  for (const auto& [name, value] : values) {
    // Names that a key file cannot hold are not stored.
    if (name.empty() || name.find_first_of("=[]\n\r") != std::string::npos) continue;
    g_key_file_set_uint64(keyFile.get(), kGroup, name.c_str(), value);
  }
  if (values.empty()) g_key_file_set_comment(keyFile.get(), nullptr, nullptr, " Quellorin settings", nullptr);
  gsize length = 0;
  gchar* text = g_key_file_to_data(keyFile.get(), &length, nullptr);
  GError* error = nullptr;
  // Written to a temporary file in the same folder and renamed over the old one.
  gboolean ok = g_file_set_contents(file.c_str(), text, static_cast<gssize>(length), &error);
  g_free(text);
  g_clear_error(&error);
  return ok ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}
