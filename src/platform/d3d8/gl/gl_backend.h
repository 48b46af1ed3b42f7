#pragma once
// The OpenGL 3.3 core back end of the device layer. The program installs it with
//   SetDirect3DFactory([options](UINT) { return CreateGlDirect3D(options); });
// Frames render into an offscreen framebuffer of the back-buffer size and are presented by one
// pass that scales them to the window and applies the gamma ramp.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/d3d8/d3d8.h"

struct SDL_Window;

// One presented frame, handed to the present observer before the window's buffers swap.
class GlPresentedFrame {
 public:
  UINT width = 0;   // the window's drawable size
  UINT height = 0;
  // Reads the presented image (gamma applied) as RGBA bytes, top row first; the read costs a
  // GPU round trip, so it happens only when an observer asks.
  virtual std::vector<std::uint8_t> ReadRgba() const = 0;

 protected:
  ~GlPresentedFrame() = default;
};

using GlPresentObserver = std::function<void(const GlPresentedFrame&)>;

struct GlBackendOptions {
  // No display: SDL runs on its offscreen driver, each frame ends with glFinish, and a device
  // whose window has no SDL window renders into a window of its own.
  bool headless = false;
  // Wait for vertical sync in Present where the display has it.
  bool vsync = true;
  // The anisotropy of trilinear sampling (a stage that asks for the anisotropic filter gets
  // its own MAXANISOTROPY). 0 picks it by the renderer: 8 on a GPU, plain trilinear on a
  // software rasteriser, where every extra tap costs the CPU that also runs the saver.
  int trilinearAnisotropy = 0;
  // The SDL window behind a device window; empty: the os layer's SdlWindowOf.
  std::function<SDL_Window*(HWND)> windowOf;
  GlPresentObserver presentObserver;
};

// A new Direct3D object on OpenGL (one reference), or null when no OpenGL 3.3 core context can
// be made.
IDirect3D8* CreateGlDirect3D(const GlBackendOptions& options);

// Work counters of the back end, summed over every device.
struct GlCounters {
  std::uint64_t glCalls = 0;       // every OpenGL function the back end calls
  std::uint64_t glslCompiles = 0;  // GLSL shader objects compiled
  std::uint64_t programLinks = 0;
  std::uint64_t deviceCalls = 0;   // device-layer calls made on GL devices
  std::uint64_t frames = 0;        // Presents
  std::uint64_t weldedDraws = 0;   // triangle lists drawn from their welded form
};
GlCounters& GlBackendCounters();
