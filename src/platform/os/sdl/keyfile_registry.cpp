#include "platform/os/sdl/keyfile_registry.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr const char* kGroup = "Quellorin";

// The settings stored as 2 (on) and 1 (off): the values hand-written words may stand for.
constexpr const char* kOnOffValues[] = {
    "ShowFPS", "ExitOnMouseMove",    "ShowTime",     "Music",
    "SFX",     "UseDesktopSettings", "DigClock_24H", "UseMoreGrass"};

std::string ParentFolder(const std::string& file) {
  std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : file.substr(0, slash);
}

void SetFailure(std::string* failure, const std::string& where, const std::string& why) {
  if (failure) *failure = where + ": " + why;
}

void SetErrnoFailure(std::string* failure, const std::string& where, int error) {
  SetFailure(failure, where, std::strerror(error));
}

// What the user may want to know about the file: a line on stderr when QUELLORIN_LOG asks for
// the program's notices, quiet otherwise; each line once (every pass over the key reads it).
void Notice(const std::string& text) {
  const char* wanted = std::getenv("QUELLORIN_LOG");
  if (!wanted || !wanted[0] || std::strcmp(wanted, "0") == 0) return;
  static std::set<std::string> said;
  if (!said.insert(text).second) return;
  std::fprintf(stderr, "quellorin: %s\n", text.c_str());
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

bool IsOnOffValue(const char* name) {
  for (const char* known : kOnOffValues)
    if (g_ascii_strcasecmp(known, name) == 0) return true;
  return false;
}

// true / yes and false / no, in any case, as the stored on/off coding.
bool ParseOnOffWord(const char* text, DWORD* out) {
  if (!text) return false;
  std::string word(text);
  std::size_t first = word.find_first_not_of(' ');
  std::size_t last = word.find_last_not_of(' ');
  if (first == std::string::npos) return false;
  word = word.substr(first, last - first + 1);
  for (const char* on : {"true", "yes"})
    if (g_ascii_strcasecmp(word.c_str(), on) == 0) return *out = 2, true;
  for (const char* off : {"false", "no"})
    if (g_ascii_strcasecmp(word.c_str(), off) == 0) return *out = 1, true;
  return false;
}

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

enum class Parse { Loaded, Unparsable, Unreadable };

// Loads the file into keyFile; Unparsable when GLib cannot make a key file of its text.
Parse LoadKeyFile(const std::string& file, GKeyFile* keyFile, std::string* failure) {
  GError* error = nullptr;
  if (g_key_file_load_from_file(keyFile, file.c_str(), G_KEY_FILE_KEEP_COMMENTS, &error))
    return Parse::Loaded;
  Parse result = error && error->domain == G_KEY_FILE_ERROR ? Parse::Unparsable : Parse::Unreadable;
  if (result == Parse::Unparsable) {
    Notice(file + " cannot be parsed (" + error->message +
           "): its settings are not used, and the "
           "next save sets it aside as " +
           file + kSetAsideSuffix);
  } else {
    SetFailure(failure, file, error ? error->message : "cannot be read");
  }
  g_clear_error(&error);
  return result;
}

// The values of the group that can be read; the others are left out.
void ReadValues(const std::string& file, GKeyFile* keyFile, RegistryValues* values) {
  if (!g_key_file_has_group(keyFile, kGroup)) return;
  gsize count = 0;
  gchar** keys = g_key_file_get_keys(keyFile, kGroup, &count, nullptr);
  for (gsize i = 0; keys && i < count; ++i) {
    gchar* raw = g_key_file_get_value(keyFile, kGroup, keys[i], nullptr);
    DWORD value = 0;
    if (ParseDword(raw, &value) || (IsOnOffValue(keys[i]) && ParseOnOffWord(raw, &value))) {
      (*values)[keys[i]] = value;
    } else {
      Notice(file + ": the value of " + keys[i] + " cannot be read; it is not used");
    }
    g_free(raw);
  }
  g_strfreev(keys);
}

// GLib keeps every line of a key written twice but reads, replaces and removes only the last, so
// an earlier line could never be taken out and would shadow a value stored in another spelling.
// A group holding a repeated key is written anew: each key once, where it first stood, with the
// value and comment GLib reads for it.
void WriteRepeatedKeysOnce(GKeyFile* keyFile) {
  gsize count = 0;
  gchar** keys = g_key_file_get_keys(keyFile, kGroup, &count, nullptr);
  std::vector<std::string> order;
  std::set<std::string> seen;
  for (gsize i = 0; keys && i < count; ++i)
    if (seen.insert(keys[i]).second) order.emplace_back(keys[i]);
  g_strfreev(keys);
  if (order.size() == count) return;
  struct Line {
    std::string key;
    gchar* value;
    gchar* comment;
  };
  std::vector<Line> lines;
  for (const std::string& key : order)
    lines.push_back({key, g_key_file_get_value(keyFile, kGroup, key.c_str(), nullptr),
                     g_key_file_get_comment(keyFile, kGroup, key.c_str(), nullptr)});
  gchar* groupComment = g_key_file_get_comment(keyFile, kGroup, nullptr, nullptr);
  g_key_file_remove_group(keyFile, kGroup, nullptr);
  for (Line& line : lines) {
    if (line.value) g_key_file_set_value(keyFile, kGroup, line.key.c_str(), line.value);
    if (line.value && line.comment && *line.comment)
      g_key_file_set_comment(keyFile, kGroup, line.key.c_str(), line.comment, nullptr);
    g_free(line.value);
    g_free(line.comment);
  }
  if (groupComment && *groupComment)
    g_key_file_set_comment(keyFile, kGroup, nullptr, groupComment, nullptr);
  g_free(groupComment);
}

// Value names match without regard to case, key file keys with it: a hand-written "showtime"
// beside the stored "ShowTime" would shadow what a store writes, so a store drops the other
// spellings of each name it writes.
void RemoveOtherSpellings(GKeyFile* keyFile, const std::string& name) {
  gsize count = 0;
  gchar** keys = g_key_file_get_keys(keyFile, kGroup, &count, nullptr);
  for (gsize i = 0; keys && i < count; ++i) {
    if (name != keys[i] && g_ascii_strcasecmp(name.c_str(), keys[i]) == 0)
      g_key_file_remove_key(keyFile, kGroup, keys[i], nullptr);
  }
  g_strfreev(keys);
}

bool MakeFolders(const std::string& folder) {
  return g_mkdir_with_parents(folder.c_str(), 0700) == 0;
}

// Writes the text to a new file beside `file` and renames it over `file`; `mode` (when not -1)
// is given to the new file. Nothing is left behind on failure.
bool ReplaceFile(const std::string& file, const gchar* text, gsize length, int mode,
                 std::string* failure) {
  std::string temporary = file + ".XXXXXX";
  int fd = g_mkstemp_full(temporary.data(), O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) {
    SetErrnoFailure(failure, ParentFolder(file), errno);
    return false;
  }
  int error = 0;
  if (mode >= 0 && fchmod(fd, static_cast<mode_t>(mode)) != 0) error = errno;
  for (gsize done = 0; !error && done < length;) {
    ssize_t n = ::write(fd, text + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      error = n < 0 ? errno : EIO;
    else
      done += static_cast<gsize>(n);
  }
  if (!error && fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && std::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temporary.c_str());
    SetErrnoFailure(failure, file, error);
    return false;
  }
  return true;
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
                      bool* created, std::string* failure) {
  if (file.empty()) {
    SetFailure(failure, "the settings file", "no home folder is known");
    return ERROR_ACCESS_DENIED;
  }
  values->clear();
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      SetErrnoFailure(failure, file, errno);
      return ERROR_ACCESS_DENIED;
    }
    if (!create) return ERROR_FILE_NOT_FOUND;
    // A missing key opens empty; the file is made by the first store.
    *created = true;
    return ERROR_SUCCESS;
  }
  if (!S_ISREG(info.st_mode)) {
    SetFailure(failure, file, "not a regular file");
    return ERROR_ACCESS_DENIED;
  }
  if (::access(file.c_str(), R_OK) != 0) {
    SetErrnoFailure(failure, file, errno);
    return ERROR_ACCESS_DENIED;
  }
  if (forWrite) {
    if (::access(file.c_str(), W_OK) != 0) {
      SetErrnoFailure(failure, file, errno);
      return ERROR_ACCESS_DENIED;
    }
    const std::string folder = ParentFolder(file);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
      SetErrnoFailure(failure, folder, errno);
      return ERROR_ACCESS_DENIED;
    }
  }
  std::unique_ptr<GKeyFile, KeyFileDeleter> keyFile(g_key_file_new());
  switch (LoadKeyFile(file, keyFile.get(), failure)) {
    case Parse::Loaded: ReadValues(file, keyFile.get(), values); return ERROR_SUCCESS;
    case Parse::Unparsable: return ERROR_SUCCESS;  // read as empty; set aside by the next store
    case Parse::Unreadable: break;
  }
  return ERROR_ACCESS_DENIED;
}

LONG StoreSettingsFile(const std::string& file, const RegistryValues& values,
                       std::string* failure) {
  if (file.empty()) {
    SetFailure(failure, "the settings file", "no home folder is known");
    return ERROR_ACCESS_DENIED;
  }
  std::unique_ptr<GKeyFile, KeyFileDeleter> keyFile(g_key_file_new());
  int mode = -1;  // a new file takes the usual mode
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    // Keep whatever else the file holds; never write over what is not a writable regular file.
    if (!S_ISREG(info.st_mode)) {
      SetFailure(failure, file, "not a regular file");
      return ERROR_ACCESS_DENIED;
    }
    if (::access(file.c_str(), W_OK) != 0) {
      SetErrnoFailure(failure, file, errno);
      return ERROR_ACCESS_DENIED;
    }
    mode = static_cast<int>(info.st_mode & 07777);
    switch (LoadKeyFile(file, keyFile.get(), failure)) {
      case Parse::Loaded: break;
      case Parse::Unparsable: {
        const std::string aside = file + kSetAsideSuffix;
        if (std::rename(file.c_str(), aside.c_str()) != 0) {
          SetErrnoFailure(failure, aside, errno);
          return ERROR_ACCESS_DENIED;
        }
        Notice(file + " could not be parsed and was set aside as " + aside);
        keyFile.reset(g_key_file_new());
        break;
      }
      case Parse::Unreadable: return ERROR_ACCESS_DENIED;
    }
  } else if (errno != ENOENT) {
    SetErrnoFailure(failure, file, errno);
    return ERROR_ACCESS_DENIED;
  } else if (!MakeFolders(ParentFolder(file))) {
    SetErrnoFailure(failure, ParentFolder(file), errno);
    return ERROR_ACCESS_DENIED;
  }
  WriteRepeatedKeysOnce(keyFile.get());
  for (const auto& [name, value] : values) {
    // Names that a key file cannot hold are not stored.
    if (name.empty() || name.find_first_of("=[]\n\r") != std::string::npos) continue;
    RemoveOtherSpellings(keyFile.get(), name);
    g_key_file_set_uint64(keyFile.get(), kGroup, name.c_str(), value);
  }
  if (values.empty() && !g_key_file_has_group(keyFile.get(), kGroup))
    g_key_file_set_comment(keyFile.get(), nullptr, nullptr, " Quellorin settings", nullptr);
  gsize length = 0;
  gchar* text = g_key_file_to_data(keyFile.get(), &length, nullptr);
  bool ok = ReplaceFile(file, text, length, mode, failure);
  g_free(text);
  return ok ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}
