#include "shell/app_graphics.h"

#include "gfx/loading_screen.h"
#include "gfx/overlay.h"
#include "gfx/render_device.h"
#include "shell/saver_app.h"

int CreateRenderDevice(CSaverApp& app, HWND focusWindow) {
  DeviceRequest request;
  request.deviceList = &app.deviceList;
  request.useDesktopSettings = app.settings.UseDesktopSettings != 0;
  request.gammaPercent = app.settings.GmCntrl;
  request.mainWindow = app.windows.mainWindow;
  request.focusWindow = focusWindow;
  request.log = &app.log;
  request.hooks = &app;
  request.textureStore = &app.textureStore;
  request.bufferPool = &app.bufferPool;
  request.presentParameters = &app.presentParameters;
  request.device = &app.device;
  return CreateRenderDevice(request);
}

void LoadDigitTextures(CSaverApp& app, IDirect3DDevice8* device) {
  LoadDigitTextures(app.overlay, app.textureStore, app.log, device);
}

void DrawOverlay(CSaverApp& app, IDirect3DDevice8* device) {
  OverlayInput input;
  input.showTime = app.settings.ShowTime != 0;
  input.twentyFourHour = app.settings.DigClock_24H != 0;
  input.showFps = app.settings.ShowFPS != 0;
  input.framesPerSecond = app.frameClock.framesPerSecond;
  DrawOverlay(app.overlay, input, app.bufferPool, app.textureStore, device);
}

int DrawLoadingScreen(CSaverApp& app, IDirect3DDevice8* device) {
  return DrawLoadingScreen(device, app.bufferPool, app.overlay.overlayQuad,
                           app.frameClock.framePhase, app.log);
}
