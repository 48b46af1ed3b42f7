#pragma once
// The application object's graphics calls: each gathers the narrow input the graphics layer
// takes (a device request, an overlay input, the loading screen's resources) from the one run's
// windows, settings, frame clock and the device's buffer pool and texture store.

#include "platform/d3d8/d3d8.h"
#include "platform/os/win_types.h"

class CSaverApp;

// Creates the run's device for the dialog's current device and mode (kDeviceCreated ...).
int CreateRenderDevice(CSaverApp& app, HWND focusWindow);
// Loads the overlay's glyphs.
void LoadDigitTextures(CSaverApp& app, IDirect3DDevice8* device);
// Draws the clock and the counter as the settings ask; called inside BeginScene/EndScene.
void DrawOverlay(CSaverApp& app, IDirect3DDevice8* device);
// The loading picture, presented twice. Always 0.
int DrawLoadingScreen(CSaverApp& app, IDirect3DDevice8* device);
