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
  UINT width = 0;  // the window's drawable size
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
  // The frame rate the presents aim at (0: none). A software rasteriser whose frames cost more
  // than that allows renders the scene smaller (down to half the width and height) and scales
  // it up before the overlay; a frame's cost there is the larger of its time and the CPU time
  // the whole process spent on it, so "held" means within one processor's worth of time.
  double targetFps = 0.0;
  // A fixed scale for the scene's rendering, 0.5 to 1, on any renderer; 0: chosen as above.
  float renderScale = 0.0f;
  // Fragments that cannot change the target are discarded; off only to compare pictures.
  bool discardNoOpFragments = true;
  // A scaled frame is filtered straight into the window; off only to compare pictures.
  bool directScaledPresent = true;
};

// A new Direct3D object on OpenGL (one reference), or null when no OpenGL 3.3 core context can
// be made.
IDirect3D8* CreateGlDirect3D(const GlBackendOptions& options);

// The display's refresh rate (Hz) when the last device made asked for a swap interval that
// took (SDL_GL_GetSwapInterval) on a hardware renderer, so its presents should wait for the
// display; else 0. Software rasterisers are never trusted to: they present at once.
double GlSwapPacingRefreshHz();

// The scale the last presented frame's scene was rendered at (1: full size).
float GlLastRenderScale();

// Work counters of the back end, summed over every device.
struct GlCounters {
  std::uint64_t glCalls = 0;       // every OpenGL function the back end calls
  std::uint64_t glslCompiles = 0;  // GLSL shader objects compiled
  std::uint64_t programLinks = 0;
  std::uint64_t deviceCalls = 0;  // device-layer calls made on GL devices
  std::uint64_t frames = 0;       // Presents
  std::uint64_t weldedDraws = 0;  // triangle lists drawn from their welded form
  // Bytes held right now as CPU copies of buffers and texture levels (not a running sum).
  std::uint64_t cpuCopyBytes = 0;
};
GlCounters& GlBackendCounters();
