// Run: build/fill_floor [--size WxH] [--frames N]
// Draws one full-screen textured quad per frame through the device layer on the GL back end
// (SDL's offscreen driver), clearing colour and depth first as every scene frame must, and
// presents it. Frame time is measured from present to present, as the headless saver measures
// it. Prints
//   size=WxH frames=N frame_ms_p50=A frame_ms_p99=B gl_calls_per_frame=C

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "math/percentile.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "support/device_setup.h"

namespace {

using Clock = std::chrono::steady_clock;

// The field order is the one kScreenFvf describes: transformed position with rhw, then diffuse
// colour, then one texture coordinate pair. The array is copied byte for byte into the vertex
// buffer and sizeof(ScreenVertex) is the stream stride, so the struct and the FVF code must change
// together.
struct ScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

}  // namespace

int main(int argc, char** argv) {
  int width = 1280, height = 720;
  long frames = 300;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--size") == 0) {
      if (std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2 || width < 16 || height < 16)
        return 2;
    } else if (std::strcmp(argv[i], "--frames") == 0) {
      // At least two frames: the first has no earlier present to be timed from, and the call count
      // is divided by frames - 1. Text that is no number reads as 0 and so becomes 2.
      frames = std::max(2L, std::atol(argv[i + 1]));
    } else {
      return 2;
    }
  }
  // SDL reads this variable when its video subsystem starts, so it is set before the back end or
  // the window can start it. The 1 replaces a value already in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SDL_Window* window = nullptr;
  GlBackendOptions options;
  options.headless = true;
  options.vsync = false;
  // Captured by reference because the window is still null here and is created only after the
  // Direct3D object; a copy would stay null.
  options.windowOf = [&window](HWND) { return window; };
  IDirect3D8* d3d = CreateGlDirect3D(options);
  if (d3d == nullptr) {
    std::fprintf(stderr, "fill_floor: no OpenGL 3.3 core context\n");
    return 1;
  }
  window = SDL_CreateWindow("fill_floor", 0, 0, width, height, SDL_WINDOW_OPENGL);
  D3DPRESENT_PARAMETERS p =
      PresentParameters(static_cast<UINT>(width), static_cast<UINT>(height), D3DFMT_D24X8, FALSE);
  IDirect3DDevice8* d = nullptr;
  if (window == nullptr || FAILED(CreateHalDevice(d3d, p, &d))) {
    std::fprintf(stderr, "fill_floor: no device at %dx%d\n", width, height);
    return 1;
  }

  // A 512 x 512 texture of noise, so the sampler really fetches and filters.
  IDirect3DTexture8* tex = nullptr;
  d->CreateTexture(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex);
  D3DLOCKED_RECT rect{};
  tex->LockRect(0, &rect, nullptr, 0);
  for (UINT y = 0; y < 512; ++y) {
    // Rows lie rect.Pitch bytes apart, which may be more than 512 * 4, so the row start is worked
    // out in bytes before the cast.
    auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(rect.pBits) + y * rect.Pitch);
    // The unsigned product wraps at 32 bits and the OR makes each texel opaque: texel 0 becomes
    // 0xFF000000, texel 1 becomes 0xFF3779B1.
    for (UINT x = 0; x < 512; ++x) row[x] = 0xFF000000u | ((y * 512 + x) * 2654435761u);
  }
  tex->UnlockRect(0);

  const D3DCOLOR c = 0xFFFFFFFF;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // Direct3D 8 puts pixel centres at whole coordinates, hence the half-pixel shift: at width 1280
  // the quad runs from -0.5 to 1279.5 and covers centres 0 to 1279. The corners go top left, top
  // right, bottom left, bottom right, as a two-triangle strip needs.
  const ScreenVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, c, 0, 0},
                                {w - 0.5f, -0.5f, 0.5f, 1, c, 1, 0},
                                {-0.5f, h - 0.5f, 0.5f, 1, c, 0, 1},
                                {w - 0.5f, h - 0.5f, 0.5f, 1, c, 1, 1}};
  IDirect3DVertexBuffer8* vb = nullptr;
  d->CreateVertexBuffer(sizeof(quad), 0, kScreenFvf, D3DPOOL_MANAGED, &vb);
  BYTE* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, quad, sizeof(quad));
  vb->Unlock();

  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  d->SetTexture(0, tex);
  d->SetVertexShader(kScreenFvf);
  d->SetStreamSource(0, vb, sizeof(ScreenVertex));

  std::vector<double> frameMs;
  std::uint64_t glCallsBefore = 0;
  Clock::time_point previous{};
  for (long frame = 0; frame < frames; ++frame) {
    // Read before frame 1 draws, so setup and frame 0 are left out; with 300 frames the difference
    // covers 299, matching the divisor below.
    if (frame == 1) glCallsBefore = GlBackendCounters().glCalls;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);  // headless: ends with glFinish
    Clock::time_point now = Clock::now();
    if (frame > 0)
      frameMs.push_back(std::chrono::duration<double, std::milli>(now - previous).count());
    previous = now;
  }
  const double glCallsPerFrame = static_cast<double>(GlBackendCounters().glCalls - glCallsBefore) /
                                 static_cast<double>(frames - 1);
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);  // the driver's own footprint: the floor of any saver's memory
  std::printf(
      "size=%dx%d frames=%ld frame_ms_p50=%.3f frame_ms_p99=%.3f gl_calls_per_frame=%.1f "
      "peak_rss_mb=%.1f\n",
      width, height, frames, Percentile(frameMs, 0.50), Percentile(frameMs, 0.99), glCallsPerFrame,
      static_cast<double>(usage.ru_maxrss) / 1024.0);
  // The device holds references to what is bound, so the texture and stream are unbound before
  // their own references are released. The window goes last, after the device that presents to it.
  d->SetTexture(0, nullptr);
  d->SetStreamSource(0, nullptr, 0);
  tex->Release();
  vb->Release();
  d->Release();
  d3d->Release();
  SDL_DestroyWindow(window);
  return 0;
}
