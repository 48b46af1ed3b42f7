#pragma once
// The list of adapters, their full-screen display modes and what each can render with, built
// once before any window exists, and the current choice of mode, multisample type and depth
// format that device creation and the configuration dialog read.

#include <cstdint>

#include "platform/d3d8/d3d8.h"
#include "platform/os/win_types.h"

class CEventLog;

constexpr int kMaxAdapters = 10;           // adapters kept in the list
constexpr int kMaxCollectedModes = 100;    // distinct modes gathered per adapter before sorting
constexpr int kMaxDeviceModes = 150;       // usable modes kept per device
constexpr int kMultiSampleTypeCount = 16;  // NONE, then 2 .. 16 samples

constexpr DWORD kMinModeWidth = 640;
constexpr DWORD kMinModeHeight = 400;

// Result codes of EnumerateDevices.
constexpr int kErrorNoDirect3D = static_cast<int>(0x82000001u);
constexpr int kErrorNoCompatibleDevice = static_cast<int>(0x82000003u);

// Combo boxes of the configuration dialog filled by FillModeControls.
constexpr int kAntialiasingComboId = 1047;
constexpr int kVideoModeComboId = 1011;

// The multisample types tried, in order: position 0 is NONE, position p >= 1 is p + 1 samples.
D3DMULTISAMPLE_TYPE MultiSampleTypeAt(int position);

// 32 for the two 8-bit-per-channel formats, 16 for every other format.
DWORD FormatBits(D3DFORMAT format);

// The message ReportEnumerationError shows for `code`.
const char* EnumerationErrorMessage(int code);

// The combo-box operations FillModeControls needs from the configuration dialog: empty a list,
// add an item (returns its index), attach item data, select an item.
class ModeControls {
 public:
  virtual ~ModeControls() = default;
  virtual void ResetContent(int comboId) = 0;
  virtual int AddString(int comboId, const char* text) = 0;
  virtual void SetItemData(int comboId, int item, LPARAM data) = 0;
  virtual void SetCurSel(int comboId, int item) = 0;
};

// The dialog layer installs how a dialog window's combo boxes are reached; until it does,
// FillModeControls(HWND) fills nothing and only refreshes the choice.
using ModeControlsProvider = ModeControls* (*)(HWND dialog);
void SetModeControlsProvider(ModeControlsProvider provider);

struct ChosenMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
  D3DMULTISAMPLE_TYPE multiSampleType = D3DMULTISAMPLE_NONE;
};

struct DisplayModeEntry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
};

struct DeviceInfo {
  D3DCAPS8 caps{};
  char typeName[8] = {};
  std::uint32_t modeCount = 0;
  DisplayModeEntry modes[kMaxDeviceModes];
  std::uint32_t currentMode = 0;
  D3DMULTISAMPLE_TYPE multiSampleType = D3DMULTISAMPLE_NONE;
  bool multiSampleSupported[kMultiSampleTypeCount] = {};
  D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
  bool supportsD16 = false;
  bool supportsD24X8 = false;
  bool supportsD32 = false;
};

struct AdapterInfo {
  D3DADAPTER_IDENTIFIER8 identifier{};
  DeviceInfo device;
};

class CDeviceList {
 public:
  CDeviceList() = default;
  // The list owns its Direct3D object: whoever puts one in `d3d` hands over a reference, and
  // whatever is still held when the list goes is released then.
  ~CDeviceList();
  CDeviceList(const CDeviceList&) = delete;
  CDeviceList& operator=(const CDeviceList&) = delete;

  // 0 on success; kErrorNoDirect3D or kErrorNoCompatibleDevice after the error was shown.
  int EnumerateDevices();
  // Picks the current adapter's mode and multisample type from stored settings.
  void SelectDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD multiSampleType);
  // Copies the current adapter's choice into `chosen`.
  void RefreshChosenMode();
  // Fills the antialiasing and video-mode combo boxes of the configuration dialog.
  void FillModeControls(HWND dialog);
  void FillModeControls(ModeControls& controls);
  // Logs and shows the message for `code`; returns `code`.
  int ReportEnumerationError(int code);

  // The current adapter's device record; null when the list is empty.
  DeviceInfo* CurrentDevice();

  ChosenMode chosen;
  AdapterInfo adapters[kMaxAdapters];
  int adapterCount = 0;
  int currentAdapter = 0;
  IDirect3D8* d3d = nullptr;
  CEventLog* log = nullptr;

 private:
  bool BuildDeviceList();
  bool BuildAdapter(UINT adapter, AdapterInfo& info, bool enlargeSmall);
};
