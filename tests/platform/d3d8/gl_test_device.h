#pragma once
// A headless GL device for pixel tests: SDL's offscreen driver on llvmpipe, a back buffer of
// the window's size, and the last presented frame kept as RGBA rows (top first).

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "support/device_setup.h"

struct Rgba {
  int r, g, b, a;
};

class GlTestDevice {
 public:
  // A back buffer of width x height in a window of the same size, or of windowWidth x
  // windowHeight when given; `tune` changes the back end's options before it starts.
  explicit GlTestDevice(UINT width = 64, UINT height = 64,
                        D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE, UINT windowWidth = 0,
                        UINT windowHeight = 0,
                        const std::function<void(GlBackendOptions&)>& tune = nullptr)
      : width_(width), height_(height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GlBackendOptions options;
    options.headless = true;
    options.vsync = false;
    options.windowOf = [this](HWND) { return window_; };
    options.presentObserver = [this](const GlPresentedFrame& frame) {
      frameWidth_ = frame.width;
      frameHeight_ = frame.height;
      frame_ = frame.ReadRgba();
    };
    if (tune) tune(options);
    d3d_ = CreateGlDirect3D(options);
    if (d3d_ == nullptr) return;
    window_ =
        SDL_CreateWindow("test", 0, 0, static_cast<int>(windowWidth ? windowWidth : width),
                         static_cast<int>(windowHeight ? windowHeight : height), SDL_WINDOW_OPENGL);
    D3DPRESENT_PARAMETERS p = PresentParameters(width, height, D3DFMT_D24X8, FALSE);
    p.MultiSampleType = samples;
    parameters_ = p;
    d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                       &device_);
  }
  ~GlTestDevice() {
    if (device_ != nullptr) device_->Release();
    if (d3d_ != nullptr) d3d_->Release();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
  }

  IDirect3DDevice8* operator->() const { return device_; }
  IDirect3DDevice8* Get() const { return device_; }
  IDirect3D8* Direct3D() const { return d3d_; }
  SDL_Window* Window() const { return window_; }
  D3DPRESENT_PARAMETERS& Parameters() { return parameters_; }
  bool Ok() const { return device_ != nullptr; }

  // Presents and keeps the frame.
  void Present() { device_->Present(nullptr, nullptr, nullptr, nullptr); }
  Rgba Pixel(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * frameWidth_ + x) * 4;
    return Rgba{frame_[i], frame_[i + 1], frame_[i + 2], frame_[i + 3]};
  }
  UINT FrameWidth() const { return frameWidth_; }
  UINT FrameHeight() const { return frameHeight_; }

 private:
  UINT width_, height_;
  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  SDL_Window* window_ = nullptr;
  D3DPRESENT_PARAMETERS parameters_{};
  std::vector<std::uint8_t> frame_;
  UINT frameWidth_ = 0, frameHeight_ = 0;
};
