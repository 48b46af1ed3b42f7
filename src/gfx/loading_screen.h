#pragma once
// The full-screen loading picture presented twice as soon as the device exists; it also creates
// the screen quad the overlay reuses every frame.

#include "platform/d3d8/d3d8.h"

class CSaverApp;

constexpr const char* kLoadingPictureName = "Notification\\Loader.jpg";
constexpr UINT kLoadingPictureFallbackSize = 128;

// Always 0.
int DrawLoadingScreen(CSaverApp& app, IDirect3DDevice8* device);
