#pragma once
// The user's settings, one DWORD registry value per field under HKEY_CURRENT_USER
// "Software\Orvandel\Quellorin". Flags are stored as 2 (true) and 1 (false); on reading, a flag
// of any other value and a number of 0 leave the field as it was.

#include <cstdint>

#include "platform/os/win_api.h"

constexpr const char* kSettingsKeyPath = "Software\\Orvandel\\Quellorin";
constexpr DWORD kStoredTrue = 2;
constexpr DWORD kStoredFalse = 1;

struct SaverSettings {
  BOOL ShowFPS;
  BOOL ExitOnMouseMove;
  BOOL ShowTime;
  BOOL Music;
  BOOL SFX;
  std::int32_t MusicVolume;  // 1..100
  std::int32_t Width;
  std::int32_t Height;
  std::int32_t BitCount;  // 16 or 32
  std::int32_t FSAA;      // a multisample type: 0, 2..16
  BOOL UseDesktopSettings;
  bool DigClock_24H;
  std::uint8_t GmCntrl;  // gamma, percent 10..200
};

extern const SaverSettings kDefaultSettings;

// Overlays the stored values on the record; a key that cannot be opened leaves it unchanged.
void ReadSettings(SaverSettings& settings);
// Stores every field; false when the key could not be opened or stored (the store is then
// unchanged, and RegistryFailureText says where and why).
bool WriteSettings(const SaverSettings& settings);

// The pieces the application's own extra settings are read and written with.
HKEY OpenSettingsKey(REGSAM access);                   // null when the key cannot be opened
DWORD QuerySettingsValue(HKEY key, const char* name);  // 0 when missing
void ApplyStoredFlag(DWORD stored, BOOL& field);
void ApplyStoredFlag(DWORD stored, bool& field);
void SetSettingsValue(HKEY key, const char* name, DWORD value);
inline DWORD StoredFlag(bool value) { return value ? kStoredTrue : kStoredFalse; }
// Closes a key opened with OpenSettingsKey, storing it first when `flush`; false when the store
// failed.
bool CloseSettingsKey(HKEY key, bool flush);
