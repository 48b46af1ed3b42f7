#pragma once
// The settings key "Software\Orvandel\Quellorin" of the current user, kept as a key file at
// $XDG_CONFIG_HOME/orvandel/quellorin.ini (else ~/.config/orvandel/quellorin.ini): one decimal
// DWORD per value in group [Quellorin], replaced atomically (a temporary file in the same folder,
// renamed over the old one, which keeps its mode) and only when a store asks for it: reading never
// creates the file. Hand-written true/false/yes/no are read as the stored on/off coding (2/1) for
// the on/off settings; a value that cannot be read is left out, so its setting keeps its default;
// keys the program does not know are kept as they stand. A file GLib cannot parse at all reads as
// empty and is set aside as quellorin.ini.bad by the next store (both said on stderr when
// QUELLORIN_LOG is set). A file that cannot be read or
// written, or that is not a regular file, behaves like a key that cannot be opened, and the
// failure says where and why.

#include <string>

#include "platform/os/basic_os_host.h"

// True for the one key path that is backed by the file (compared without regard to case).
bool IsSettingsKeyPath(const std::string& path);

// The file of the settings key; empty when no home folder is known.
std::string SettingsFilePath();

// Loads the file's values. create: a missing file opens as an empty key (*created set) without
// being written. forWrite: the file and its folder must also be writable. On a failure other than
// a missing file, *failure (when given) says "PATH: reason".
LONG LoadSettingsFile(const std::string& file, bool create, bool forWrite, RegistryValues* values,
                      bool* created, std::string* failure = nullptr);
// Stores the values over the file's group, keeping everything else it holds.
LONG StoreSettingsFile(const std::string& file, const RegistryValues& values,
                       std::string* failure = nullptr);

// The suffix a file that cannot be parsed is set aside under.
constexpr const char* kSetAsideSuffix = ".bad";
