#pragma once
// The full-screen loading picture presented twice as soon as the device exists; it also creates
// the screen quad the overlay reuses every frame.

#include <cstdint>

#include "platform/d3d8/d3d8.h"

class BufferPool;
class CEventLog;

constexpr const char* kLoadingPictureName = "Notification\\Loader.jpg";
constexpr UINT kLoadingPictureFallbackSize = 128;

// Starts preparing the loading picture on a worker thread, for a run that will draw it: the
// picture needs no device, so it is ready by the time the graphics driver has started.
void PrefetchLoadingPicture();

// Creates the screen quad in `buffers` into `screenQuad` (a handle the overlay reuses), presents
// the picture twice, turning `framePhase` with each present, and logs its stages. Always 0.
int DrawLoadingScreen(IDirect3DDevice8* device, BufferPool& buffers, std::int32_t& screenQuad,
                      int& framePhase, CEventLog& log);
