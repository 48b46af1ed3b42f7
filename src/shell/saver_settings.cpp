/*
 * Keeps the settings record in the registry, one four-byte value per field. ReadSettings and
 * WriteSettings each open the key, go through the fields and close it again, while the smaller
 * helpers convert and move one value at a time and take the value's name from the caller. A
 * missing value reads as 0 and 0 changes nothing, so the record must already hold usable values,
 * such as the defaults, before it is read into.
 */
#include "shell/saver_settings.h"

const SaverSettings kDefaultSettings = {
    /*ShowFPS=*/FALSE,
    /*ExitOnMouseMove=*/TRUE,
    /*ShowTime=*/TRUE,
    /*Music=*/TRUE,
    /*SFX=*/TRUE,
    /*MusicVolume=*/31,
    /*Width=*/800,
    /*Height=*/600,
    /*BitCount=*/32,
    /*FSAA=*/0,
    /*UseDesktopSettings=*/TRUE,
    /*DigClock_24H=*/false,
    /*GmCntrl=*/100,
};

HKEY OpenSettingsKey(REGSAM access) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // The key is created when it does not exist yet, so even a first read succeeds and simply finds
  // no values.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      access, nullptr, &key, &disposition) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

DWORD QuerySettingsValue(HKEY key, const char* name) {
  BYTE data[4] = {0, 0, 0, 0};
  DWORD size = 4;
  DWORD type = 0;
  // When the value is missing, the four zero bytes stay as they are and the result is 0, which
  // callers take as nothing stored.
  RegQueryValueExA(key, name, nullptr, &type, data, &size);
  // The type is not examined; the four bytes are a little-endian number.
  return static_cast<DWORD>(data[0]) | (static_cast<DWORD>(data[1]) << 8) |
         (static_cast<DWORD>(data[2]) << 16) | (static_cast<DWORD>(data[3]) << 24);
}

// False is stored as 1 because a stored 0 could not be told from a missing value.
void ApplyStoredFlag(DWORD stored, BOOL& field) {
  if (stored == kStoredTrue) field = TRUE;
  if (stored == kStoredFalse) field = FALSE;
}

void ApplyStoredFlag(DWORD stored, bool& field) {
  if (stored == kStoredTrue) field = true;
  if (stored == kStoredFalse) field = false;
}

void SetSettingsValue(HKEY key, const char* name, DWORD value) {
  // Lowest byte first, the order QuerySettingsValue puts them together in: 800 (0x320) becomes 20
  // 03 00 00 in hexadecimal.
  BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                  static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  RegSetValueExA(key, name, 0, REG_DWORD, data, 4);
}

bool CloseSettingsKey(HKEY key, bool flush) {
  bool stored = !flush || RegFlushKey(key) == ERROR_SUCCESS;
  // RegCloseKey stands first so that the key is closed even when the flush has failed.
  return RegCloseKey(key) == ERROR_SUCCESS && stored;
}

namespace {
void ApplyNumber(DWORD stored, std::int32_t& field) {
  if (stored != 0) field = static_cast<std::int32_t>(stored);
}
}  // namespace

void ReadSettings(SaverSettings& s) {
  HKEY key = OpenSettingsKey(KEY_READ);
  if (!key) return;
  ApplyStoredFlag(QuerySettingsValue(key, "ShowFPS"), s.ShowFPS);
  ApplyStoredFlag(QuerySettingsValue(key, "DigClock_24H"), s.DigClock_24H);
  DWORD gamma = QuerySettingsValue(key, "GmCntrl");
  // The test looks at the whole number but only the low byte is kept, so a stored 300 (0x12C)
  // would give 44.
  if (gamma != 0) s.GmCntrl = static_cast<std::uint8_t>(gamma & 0xFFu);
  ApplyStoredFlag(QuerySettingsValue(key, "ShowTime"), s.ShowTime);
  ApplyStoredFlag(QuerySettingsValue(key, "ExitOnMouseMove"), s.ExitOnMouseMove);
  ApplyStoredFlag(QuerySettingsValue(key, "SFX"), s.SFX);
  ApplyStoredFlag(QuerySettingsValue(key, "Music"), s.Music);
  ApplyNumber(QuerySettingsValue(key, "MusicVolume"), s.MusicVolume);
  ApplyStoredFlag(QuerySettingsValue(key, "UseDesktopSettings"), s.UseDesktopSettings);
  ApplyNumber(QuerySettingsValue(key, "Height"), s.Height);
  ApplyNumber(QuerySettingsValue(key, "Width"), s.Width);
  ApplyNumber(QuerySettingsValue(key, "BitCount"), s.BitCount);
  ApplyNumber(QuerySettingsValue(key, "FSAA"), s.FSAA);
  CloseSettingsKey(key, false);
}

bool WriteSettings(const SaverSettings& s) {
  HKEY key = OpenSettingsKey(KEY_WRITE);
  if (!key) return false;
  // StoredFlag takes a bool, so any non-zero BOOL is written as 2.
  SetSettingsValue(key, "ShowFPS", StoredFlag(s.ShowFPS));
  SetSettingsValue(key, "DigClock_24H", StoredFlag(s.DigClock_24H));
  SetSettingsValue(key, "ShowTime", StoredFlag(s.ShowTime));
  SetSettingsValue(key, "ExitOnMouseMove", StoredFlag(s.ExitOnMouseMove));
  SetSettingsValue(key, "SFX", StoredFlag(s.SFX));
  SetSettingsValue(key, "Music", StoredFlag(s.Music));
  SetSettingsValue(key, "UseDesktopSettings", StoredFlag(s.UseDesktopSettings));
  SetSettingsValue(key, "GmCntrl", s.GmCntrl);
  SetSettingsValue(key, "Height", static_cast<DWORD>(s.Height));
  SetSettingsValue(key, "Width", static_cast<DWORD>(s.Width));
  SetSettingsValue(key, "BitCount", static_cast<DWORD>(s.BitCount));
  SetSettingsValue(key, "FSAA", static_cast<DWORD>(s.FSAA));
  SetSettingsValue(key, "MusicVolume", static_cast<DWORD>(s.MusicVolume));
  return CloseSettingsKey(key, true);
}
