#pragma once
// The full-screen loading picture presented twice as soon as the device exists; it also creates
// the screen quad the overlay reuses every frame.

#include "platform/d3d8/d3d8.h"

class CSaverApp;

constexpr const char* kLoadingPictureName = "Notification\\Loader.jpg";
constexpr UINT kLoadingPictureFallbackSize = 128;

// Starts preparing the loading picture on a worker thread, for a run that will draw it: the
// picture needs no device, so it is ready by the time the graphics driver has started.
void PrefetchLoadingPicture();

// Always 0.
int DrawLoadingScreen(CSaverApp& app, IDirect3DDevice8* device);
