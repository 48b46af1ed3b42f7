#pragma once
// Creation of the one rendering device of a run: presentation parameters from the chosen mode
// or the desktop, the depth and multisample re-checks, a safe-mode fallback, the request's
// texture store and buffer pool attached, the gamma ramp set, then the device states and the
// loading screen.

#include "platform/d3d8/d3d8.h"
#include "platform/os/win_types.h"

class BufferPool;
class CDeviceList;
class CEventLog;
class TextureStore;

// What the application does with a new device before CreateRenderDevice returns: the device
// states first, then the loading screen.
class DeviceStartHooks {
 public:
  virtual int SetDeviceStates(IDirect3DDevice8* device) = 0;
  virtual int ShowLoadingScreen(IDirect3DDevice8* device) = 0;

 protected:
  ~DeviceStartHooks() = default;
};

// Everything the device's creation reads and writes, instead of the whole application.
struct DeviceRequest {
  CDeviceList* deviceList = nullptr;  // its current device and mode are the ones asked for
  bool useDesktopSettings = false;    // the back buffer takes mainWindow's client size instead
  int gammaPercent = 100;
  HWND mainWindow = nullptr;
  HWND focusWindow = nullptr;
  CEventLog* log = nullptr;
  DeviceStartHooks* hooks = nullptr;
  // Attached to the new device before the hooks run: they live as long as the device.
  TextureStore* textureStore = nullptr;
  BufferPool* bufferPool = nullptr;
  D3DPRESENT_PARAMETERS* presentParameters = nullptr;  // written: what the device was made with
  IDirect3DDevice8** device = nullptr;                 // written as soon as the device exists
};

// Results of CreateRenderDevice.
constexpr int kDeviceCreated = 0;
constexpr int kDeviceNoDesktopMode = 1;
constexpr int kDeviceNotCreated = 2;

constexpr DWORD kSafeModeWidth = 640;
constexpr DWORD kSafeModeHeight = 480;

// The device-caps bit that selects hardware vertex processing, and the shader version needed.
constexpr DWORD kHardwareVertexProcessingCapsBit = 0x40;
constexpr DWORD kMinVertexShaderVersion = 0xFFFE0100u;

int CreateRenderDevice(const DeviceRequest& request);

// Fills all three channels of `ramp` for the GmCntrl percentage (10..200; 100 is identity).
void BuildGammaRamp(int percent, D3DGAMMARAMP& ramp);

// The identity ramp (entry i = 256 * i) that Shutdown restores.
void BuildIdentityGammaRamp(D3DGAMMARAMP& ramp);
