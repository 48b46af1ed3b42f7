/*
 * Asks Direct3D 8 what each adapter can show full screen and keeps one consistent choice of mode,
 * depth format and multisample type. EnumerateDevices must succeed first: it creates the Direct3D
 * object, and for each adapter the modes are collected, sorted and filtered down to those the
 * hardware device accepts. Later calls work on the current adapter's record, and RefreshChosenMode
 * copies its selection into the flat `chosen` record. Errors go to the log and to a message box.
 */
#include "gfx/device_list.h"

#include <cstdio>
#include <cstring>

#include "log/event_log.h"
#include "platform/os/win_api.h"

namespace {

// The order here carries no preference, since each format only sets its own flag; BuildDeviceList
// ranks them.
constexpr D3DFORMAT kDepthFormatsTried[] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32};

// Scratch table for one adapter. A format is added only together with a new mode, so formatCount
// never exceeds modeCount and needs no bound check of its own.
struct CollectedModes {
  DisplayModeEntry modes[kMaxCollectedModes];
  int modeCount = 0;
  D3DFORMAT formats[kMaxCollectedModes];
  int formatCount = 0;
};

// The refresh rate is not part of an entry, so one size and format listed at several rates
// collapses into a single mode.
bool SameMode(const DisplayModeEntry& a, const DisplayModeEntry& b) {
  return a.width == b.width && a.height == b.height && a.format == b.format;
}

// Format is left out of the order; modes of equal size count as equal and keep the order in which
// they were collected.
bool ModeLess(const DisplayModeEntry& a, const DisplayModeEntry& b) {
  if (a.width != b.width) return a.width < b.width;
  return a.height < b.height;
}

// The collected table is small (at most 100 entries); an insertion sort keeps it simple.
void SortModes(DisplayModeEntry* modes, int count) {
  for (int i = 1; i < count; ++i) {
    DisplayModeEntry entry = modes[i];
    int j = i - 1;
    // Only strictly greater entries move up, which makes the sort stable.
    while (j >= 0 && ModeLess(entry, modes[j])) {
      modes[j + 1] = modes[j];
      --j;
    }
    modes[j + 1] = entry;
  }
}

// A mode below the smallest listed size, enlarged to it with its shape kept: the device draws
// at that size and the picture is scaled down onto the small screen.
DisplayModeEntry EnlargedToTheSmallestMode(const D3DDISPLAYMODE& mode) {
  DisplayModeEntry entry{mode.Width, mode.Height, mode.Format};
  if (mode.Width == 0 || mode.Height == 0) return entry;
  const std::uint64_t w = mode.Width, h = mode.Height;
  // Compares 640/w with 400/h by cross-multiplying, in 64 bits. For 320 x 240, 153600 >= 128000,
  // so the width becomes 640 and the height 480. For 640 x 300, 192000 < 256000, so the height
  // becomes 400 and the width 853.3 rounded up to 854. Rounding up keeps the result from falling
  // below either minimum.
  if (kMinModeWidth * h >= kMinModeHeight * w) {  // the width needs the larger factor
    entry.width = kMinModeWidth;
    entry.height = static_cast<std::uint32_t>((h * kMinModeWidth + w - 1) / w);
  } else {
    entry.height = kMinModeHeight;
    entry.width = static_cast<std::uint32_t>((w * kMinModeHeight + h - 1) / h);
  }
  return entry;
}

// With `enlargeSmall`, modes below 640 x 400 are enlarged to it instead of skipped.
void CollectModes(IDirect3D8* d3d, UINT adapter, CollectedModes& out, bool enlargeSmall) {
  const UINT modeCount = d3d->GetAdapterModeCount(adapter);
  for (UINT m = 0; m < modeCount; ++m) {
    D3DDISPLAYMODE mode{};
    if (FAILED(d3d->EnumAdapterModes(adapter, m, &mode))) continue;
    const bool small = mode.Width < kMinModeWidth || mode.Height < kMinModeHeight;
    if (small && (!enlargeSmall || mode.Width == 0 || mode.Height == 0)) continue;
    const DisplayModeEntry entry = small ? EnlargedToTheSmallestMode(mode)
                                         : DisplayModeEntry{mode.Width, mode.Height, mode.Format};
    // Duplicates are looked for after enlarging, because different small modes can end up equal:
    // 160 x 120 and 320 x 240 both become 640 x 480.
    bool known = false;
    for (int i = 0; i < out.modeCount && !known; ++i) known = SameMode(out.modes[i], entry);
    // Modes past the table's end are ignored; so are their formats, which then have no mode.
    if (known || out.modeCount >= kMaxCollectedModes) continue;
    out.modes[out.modeCount++] = entry;
    bool formatKnown = false;
    for (int i = 0; i < out.formatCount && !formatKnown; ++i) {
      formatKnown = out.formats[i] == entry.format;
    }
    if (!formatKnown) out.formats[out.formatCount++] = entry.format;
  }
}

// The log is optional; without one the line is dropped.
void LogLine(CEventLog* log, const char* text) {
  if (log != nullptr) log->Line(text);
}

}  // namespace

// The cast relies on the enumeration's values being the sample counts: position 1 gives 2 and
// position 15 gives 16. The value 1 is never produced.
D3DMULTISAMPLE_TYPE MultiSampleTypeAt(int position) {
  if (position <= 0) return D3DMULTISAMPLE_NONE;
  return static_cast<D3DMULTISAMPLE_TYPE>(position + 1);
}

DWORD FormatBits(D3DFORMAT format) {
  return (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) ? 32 : 16;
}

const char* EnumerationErrorMessage(int code) {
  switch (code) {
    case kErrorNoDirect3D:
      return "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
             "DirectX is correctly installed on your\nsystem.";
    case kErrorNoCompatibleDevice: return "Could not find any compatible Direct3D\ndevices.";
    default: return "Generic application error.";
  }
}

CDeviceList::~CDeviceList() {
  if (d3d != nullptr) d3d->Release();
}

// May be called again: the Direct3D object of an earlier run is released first. On success the new
// one stays in `d3d` for later use.
int CDeviceList::EnumerateDevices() {
  if (d3d != nullptr) d3d->Release();
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (d3d == nullptr) return ReportEnumerationError(kErrorNoDirect3D);
  LogLine(log, "\xD1reate D3D complete");
  if (!BuildDeviceList()) {
    LogLine(log, "Cant Enumerate Device List");
    d3d->Release();
    // Cleared so that the destructor or the next call does not release the object a second time.
    d3d = nullptr;
    return ReportEnumerationError(kErrorNoCompatibleDevice);
  }
  LogLine(log, "Enumerate Device List complete");
  return 0;
}

// Fills `info` for one adapter and returns whether at least one usable mode was found. The caller
// keeps the record only on true.
bool CDeviceList::BuildAdapter(UINT adapter, AdapterInfo& info, bool enlargeSmall) {
  d3d->GetAdapterIdentifier(adapter, 0, &info.identifier);

  // The collected table is large enough to keep off the stack of a window procedure.
  static CollectedModes collected;
  // Being static, the table still holds the previous adapter's counts, so it must be emptied on
  // each call. It also means two calls must not run at the same time.
  collected = CollectedModes{};
  CollectModes(d3d, adapter, collected, enlargeSmall);
  SortModes(collected.modes, collected.modeCount);

  DeviceInfo& device = info.device;
  device.caps = D3DCAPS8{};
  d3d->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &device.caps);
  std::snprintf(device.typeName, sizeof device.typeName, "%s", "HAL");
  // The record may hold leftovers from a rejected adapter or an earlier enumeration, and the flags
  // below are only ever set to true, so they have to start out false.
  device.modeCount = 0;
  device.currentMode = 0;
  device.multiSampleType = D3DMULTISAMPLE_NONE;
  device.supportsD16 = device.supportsD24X8 = device.supportsD32 = false;
  for (bool& flag : device.multiSampleSupported) flag = false;

  // Parallel to collected.formats: usable[f] tells whether the hardware device can render full
  // screen in that format.
  bool usable[kMaxCollectedModes] = {};
  for (int f = 0; f < collected.formatCount; ++f) {
    const D3DFORMAT format = collected.formats[f];
    if (FAILED(d3d->CheckDeviceType(adapter, D3DDEVTYPE_HAL, format, format, FALSE))) continue;
    usable[f] = true;
    // Depth and multisample flags belong to the device, not to a format: one usable format that
    // passes is enough to set them.
    for (D3DFORMAT depth : kDepthFormatsTried) {
      if (FAILED(d3d->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, format, D3DUSAGE_DEPTHSTENCIL,
                                        D3DRTYPE_SURFACE, depth)) ||
          FAILED(d3d->CheckDepthStencilMatch(adapter, D3DDEVTYPE_HAL, format, format, depth))) {
        continue;
      }
      if (depth == D3DFMT_D16) device.supportsD16 = true;
      if (depth == D3DFMT_D24X8) device.supportsD24X8 = true;
      if (depth == D3DFMT_D32) device.supportsD32 = true;
    }
    for (int p = 0; p < kMultiSampleTypeCount; ++p) {
      if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(adapter, D3DDEVTYPE_HAL, format, FALSE,
                                                    MultiSampleTypeAt(p)))) {
        device.multiSampleSupported[p] = true;
      }
    }
  }

  // Keeps the sorted order while dropping modes of unusable formats. The collected formats are
  // distinct, so a mode matches at most one of them and is added at most once.
  for (int m = 0; m < collected.modeCount; ++m) {
    for (int f = 0; f < collected.formatCount; ++f) {
      if (collected.modes[m].format != collected.formats[f] || !usable[f]) continue;
      if (device.modeCount < static_cast<std::uint32_t>(kMaxDeviceModes)) {
        device.modes[device.modeCount++] = collected.modes[m];
      }
    }
  }
  return device.modeCount > 0;
}

// Builds the adapter list, then selects the first adapter kept and its first mode, which is the
// smallest after sorting. Adapters without usable modes leave no gap, so an index here need not
// equal the Direct3D adapter number.
bool CDeviceList::BuildDeviceList() {
  adapterCount = 0;
  const UINT count = d3d->GetAdapterCount();
  for (UINT i = 0; i < count && adapterCount < kMaxAdapters; ++i) {
    // A record left without usable modes is overwritten by the next adapter.
    if (BuildAdapter(i, adapters[adapterCount], false)) ++adapterCount;
  }
  // Only screens smaller than every listed mode (a preview window's screen, a tiny virtual
  // one): they are drawn at the smallest size and scaled down rather than not at all.
  for (UINT i = 0; i < count && adapterCount == 0; ++i) {
    if (BuildAdapter(i, adapters[adapterCount], true)) ++adapterCount;
  }
  if (adapterCount == 0) return false;

  currentAdapter = 0;
  DeviceInfo& device = adapters[0].device;
  device.currentMode = 0;
  device.multiSampleType = D3DMULTISAMPLE_NONE;
  // Takes the first supported format in the order D32, D24X8, D16; D16 is also the result when no
  // flag is set.
  device.depthFormat = device.supportsD32     ? D3DFMT_D32
                       : device.supportsD24X8 ? D3DFMT_D24X8
                                              : D3DFMT_D16;
  RefreshChosenMode();
  return true;
}

DeviceInfo* CDeviceList::CurrentDevice() {
  // This also covers the empty list, where index 0 is not below a count of 0.
  if (currentAdapter < 0 || currentAdapter >= adapterCount) return nullptr;
  return &adapters[currentAdapter].device;
}

// Each setting is matched on its own: a multisample type or mode that is not found leaves the
// earlier selection in place, and `chosen` is refreshed either way.
void CDeviceList::SelectDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD multiSampleType) {
  DeviceInfo* device = CurrentDevice();
  if (device == nullptr) return;
  for (int p = 0; p < kMultiSampleTypeCount; ++p) {
    if (static_cast<DWORD>(MultiSampleTypeAt(p)) == multiSampleType &&
        device->multiSampleSupported[p]) {
      device->multiSampleType = MultiSampleTypeAt(p);
      break;
    }
  }
  for (std::uint32_t j = 0; j < device->modeCount; ++j) {
    const DisplayModeEntry& mode = device->modes[j];
    // The first match wins. Modes of equal size whose formats have the same bit count are not told
    // apart, so the one with the lower index is taken.
    if (mode.width == width && mode.height == height && FormatBits(mode.format) == bits) {
      device->currentMode = j;
      break;
    }
  }
  RefreshChosenMode();
}

void CDeviceList::RefreshChosenMode() {
  DeviceInfo* device = CurrentDevice();
  // With no device or no valid mode, `chosen` keeps its earlier values.
  if (device == nullptr || device->currentMode >= device->modeCount) return;
  const DisplayModeEntry& mode = device->modes[device->currentMode];
  chosen.width = mode.width;
  chosen.height = mode.height;
  chosen.format = mode.format;
  chosen.depthFormat = device->depthFormat;
  chosen.multiSampleType = device->multiSampleType;
}

namespace {
ModeControlsProvider g_modeControlsProvider = nullptr;
}  // namespace

void SetModeControlsProvider(ModeControlsProvider provider) { g_modeControlsProvider = provider; }

void CDeviceList::FillModeControls(HWND dialog) {
  ModeControls* controls =
      g_modeControlsProvider != nullptr ? g_modeControlsProvider(dialog) : nullptr;
  // A provider may also return null for a dialog, which is handled as if none were installed.
  if (controls != nullptr) {
    FillModeControls(*controls);
  } else {
    RefreshChosenMode();
  }
}

void CDeviceList::FillModeControls(ModeControls& controls) {
  DeviceInfo* device = CurrentDevice();
  if (device != nullptr) {
    char text[64];
    controls.ResetContent(kAntialiasingComboId);
    // Counts only the supported types, so the item data is a rank among them and not a table
    // position. With NONE and 4 samples supported (p = 0 and 3), the items carry 0 and 1.
    int k = -1;
    for (int p = 0; p < kMultiSampleTypeCount; ++p) {
      if (!device->multiSampleSupported[p]) continue;
      ++k;
      if (p == 0) {
        std::snprintf(text, sizeof text, "None");
      } else {
        std::snprintf(text, sizeof text, "%i samples", p + 1);
      }
      // The index AddString returns is used for the item data and selection, so neither depends on
      // where the list placed the text.
      const int item = controls.AddString(kAntialiasingComboId, text);
      controls.SetItemData(kAntialiasingComboId, item, static_cast<LPARAM>(k));
      if (device->multiSampleType == MultiSampleTypeAt(p)) {
        controls.SetCurSel(kAntialiasingComboId, item);
      }
    }
    controls.ResetContent(kVideoModeComboId);
    for (std::uint32_t j = 0; j < device->modeCount; ++j) {
      const DisplayModeEntry& mode = device->modes[j];
      std::snprintf(text, sizeof text, "%ld x %ld %s", static_cast<long>(mode.width),
                    static_cast<long>(mode.height),
                    FormatBits(mode.format) == 32 ? "32 bits" : "16 bits");
      const int item = controls.AddString(kVideoModeComboId, text);
      // Here the item data is the index into device->modes itself, unlike the antialiasing list's
      // rank.
      controls.SetItemData(kVideoModeComboId, item, static_cast<LPARAM>(j));
      if (j == device->currentMode) controls.SetCurSel(kVideoModeComboId, item);
    }
  }
  RefreshChosenMode();
}

int CDeviceList::ReportEnumerationError(int code) {
  const char* message = EnumerationErrorMessage(code);
  // Logged first, because MessageBoxA does not return until the user closes the box.
  LogLine(log, message);
  MessageBoxA(nullptr, message, "Error!", MB_ICONERROR);
  return code;
}
