/*
 * Builds the presentation parameters, creates one full-screen Direct3D 8 device from them and
 * hands it to the texture store, the buffer pool, the gamma ramp and the hooks, in that order.
 * CreateRenderDevice first settles the back buffer, then weakens the depth and multisample
 * settings the adapter refuses, and retries once with fixed 640 x 480 settings if creation fails.
 * Failure returns come before the device pointer is written, so the caller's pointer keeps its old
 * value then.
 */
#include "gfx/render_device.h"

#include <cstring>

#include "gfx/buffer_pool.h"
#include "gfx/device_list.h"
#include "gfx/texture_store.h"
#include "log/event_log.h"
#include "platform/os/win_api.h"

namespace {

void LogLine(const DeviceRequest& request, const char* text) { request.log->Line(text); }

DWORD ChooseVertexProcessing(const D3DCAPS8& caps) {
  // Both conditions must hold: a device that transforms in hardware but reports a vertex shader
  // version below the minimum gets software processing.
  const bool hardware = (caps.DevCaps & kHardwareVertexProcessingCapsBit) != 0 &&
                        caps.VertexShaderVersion >= kMinVertexShaderVersion;
  return hardware ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
}

}  // namespace

void BuildGammaRamp(int percent, D3DGAMMARAMP& ramp) {
  for (int i = 0; i < 256; ++i) {
    WORD entry;
    if (percent <= 100) {
      // The slope is 256 at 100 percent, which is the identity ramp, and 2 * 10 + 56 = 76 at 10
      // percent. The largest product, 256 * 255 = 65280, fits a WORD.
      const int k = 2 * percent + 56;
      entry = static_cast<WORD>(k * i);
    } else {
      // Brightening fixes the top entry and flattens the slope below it, which lifts the dark end:
      // 200 percent gives k = 256 - 150 = 106. The cast drops fractions, so 101 percent gives 254,
      // not 254.5.
      const int k = static_cast<int>(256.0 - (percent - 100) * 1.5);
      entry = static_cast<WORD>(65355 - k * (255 - i));
    }
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = entry;
  }
}

void BuildIdentityGammaRamp(D3DGAMMARAMP& ramp) {
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(256 * i);
  }
}

int CreateRenderDevice(const DeviceRequest& request) {
  CDeviceList& list = *request.deviceList;
  const HWND focusWindow = request.focusWindow;
  IDirect3D8* d3d = list.d3d;
  DeviceInfo* device = list.CurrentDevice();
  if (d3d == nullptr || device == nullptr) {
    LogLine(request, "Cant create any HAL D3D_Device!");
    return kDeviceNotCreated;
  }

  D3DDISPLAYMODE desktopMode{};
  const bool desktopKnown = SUCCEEDED(d3d->GetAdapterDisplayMode(0, &desktopMode));
  const bool useDesktop = request.useDesktopSettings;
  // An unreadable desktop mode matters only when the back buffer takes its format from the
  // desktop; a listed mode carries its own.
  if (!desktopKnown && useDesktop) {
    LogLine(request, "Cant get Desktop DisplayMode!");
    return kDeviceNoDesktopMode;
  }

  const DisplayModeEntry& mode = device->modes[device->currentMode];
  D3DPRESENT_PARAMETERS& pp = *request.presentParameters;
  pp = D3DPRESENT_PARAMETERS{};
  if (useDesktop) {
    RECT client{};
    GetClientRect(request.mainWindow, &client);
    pp.BackBufferWidth = static_cast<UINT>(client.right - client.left);
    pp.BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
    pp.BackBufferFormat = desktopMode.Format == D3DFMT_R8G8B8 ? D3DFMT_R5G6B5 : desktopMode.Format;
  } else {
    pp.BackBufferWidth = mode.width;
    pp.BackBufferHeight = mode.height;
    pp.BackBufferFormat = mode.format;
  }
  pp.BackBufferCount = 1;
  pp.MultiSampleType = device->multiSampleType;
  // Direct3D 8 allows multisampling only with the discard swap effect.
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = FALSE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = device->depthFormat;
  pp.FullScreen_RefreshRateInHz = 0;

  if (FAILED(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, pp.BackBufferFormat,
                                         pp.BackBufferFormat, pp.AutoDepthStencilFormat))) {
    pp.AutoDepthStencilFormat = D3DFMT_D16;
  }
  if (FAILED(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, pp.BackBufferFormat, FALSE,
                                             pp.MultiSampleType))) {
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  }

  const DWORD behaviour = ChooseVertexProcessing(device->caps);
  IDirect3DDevice8* created = nullptr;
  if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, focusWindow, behaviour, &pp, &created)) ||
      created == nullptr) {
    LogLine(request, "Cant create HAL D3D_Device, try use safe mode.");
    // The caller's parameters are overwritten in place, so after a fallback they describe the
    // device that was made, and the texture store below probes its formats against R5G6B5.
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.BackBufferFormat = D3DFMT_R5G6B5;
    pp.BackBufferWidth = kSafeModeWidth;
    pp.BackBufferHeight = kSafeModeHeight;
    created = nullptr;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, focusWindow,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &created)) ||
        created == nullptr) {
      LogLine(request, "Cant create any HAL D3D_Device!");
      return kDeviceNotCreated;
    }
  }
  *request.device = created;

  request.textureStore->InitTextureStore(d3d, created, pp.BackBufferFormat, request.mainWindow);
  request.bufferPool->AttachDevice(created);

  D3DGAMMARAMP ramp{};
  created->GetGammaRamp(&ramp);
  BuildGammaRamp(request.gammaPercent, ramp);
  created->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);

  LogLine(request, "Create D3D_Device Complete");
  request.hooks->SetDeviceStates(created);
  LogLine(request, "Init D3D_Device Complete");
  request.hooks->ShowLoadingScreen(created);
  return kDeviceCreated;
}
