#pragma once
// The settings key "Software\Orvandel\Quellorin" of the current user, kept as a key file at
// $XDG_CONFIG_HOME/orvandel/quellorin.ini (else ~/.config/orvandel/quellorin.ini): one decimal
// DWORD per value in group [Quellorin], replaced atomically on every store. A file that cannot be
// read, written or parsed behaves like a key that cannot be opened: nothing is read from it,
// nothing is written over it.

#include <string>

#include "platform/os/basic_os_host.h"

// True for the one key path that is backed by the file (compared without regard to case).
bool IsSettingsKeyPath(const std::string& path);

// The file of the settings key; empty when no home folder is known.
std::string SettingsFilePath();

LONG LoadSettingsFile(const std::string& file, bool create, bool forWrite, RegistryValues* values,
                      bool* created);
LONG StoreSettingsFile(const std::string& file, const RegistryValues& values);
