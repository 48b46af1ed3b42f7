// Run: build/render_state (headless: SDL's offscreen driver on whatever GL the machine has).
//   BM_SceneFrame       frame of a few hundred draws with the scene's state churn; counters
//                       gl_calls_per_d3d_call, gl_calls_per_frame, compiles_after_first_frame.
//   BM_FullScreenDevice full-screen textured quad through the device layer (offscreen frame +
//                       gamma present pass), 1280 x 720.
//   BM_FullScreenBareGl the same picture drawn by a bare GL program straight to the window.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "support/device_setup.h"

namespace {

// Measures what the Direct3D 8 layer over OpenGL costs per frame, once under heavy state churn and
// once for a single full-screen quad, with a plain GL program as the yardstick for the quad.
// Device owns the window and the layer's objects, and the Make helpers fill managed buffers and
// textures for it before any timing starts. SceneFrame issues the churning frame and counts its
// own Direct3D calls, which BM_SceneFrame sets against differences in the backend's running GL
// counters. The bare GL benchmark bypasses the layer entirely, so both quad benchmarks must keep
// the same size, texels and filtering for their times to be comparable.
constexpr UINT kWidth = 1280, kHeight = 720;

// Must match format 0x144 field by field: position with rhw (0x004), diffuse (0x040) and one
// texture coordinate pair (0x100). The coordinates are already in pixels, so the world matrix does
// not affect them.
struct ScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
// Must match format 0x152: untransformed position (0x002), normal (0x010), diffuse (0x040) and one
// texture coordinate pair (0x100). Reordering fields here without changing the format would feed
// the pipeline wrong data.
struct SceneVertex {
  float x, y, z, nx, ny, nz;
  D3DCOLOR color;
  float u, v;
};

// Construction can stop early, so callers must test device for null before use. The window lookup
// captures this, so an instance has to stay at its address while the layer is alive.
struct Device {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  SDL_Window* window = nullptr;
  Device(UINT width, UINT height) {
    // SDL reads this variable when its video driver starts, so it is set ahead of every other
    // step; the final 1 overrides a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GlBackendOptions options;
    options.headless = true;
    options.vsync = false;
    // The lookup reads the member when it is called, not now, which lets it be installed before
    // the window exists.
    options.windowOf = [this](HWND) { return window; };
    d3d = CreateGlDirect3D(options);
    if (d3d == nullptr) return;
    window = SDL_CreateWindow("bench", 0, 0, static_cast<int>(width), static_cast<int>(height),
                              SDL_WINDOW_OPENGL);
    D3DPRESENT_PARAMETERS p = PresentParameters(width, height, D3DFMT_D24X8, FALSE);
    CreateHalDevice(d3d, p, &device);
  }
  // Teardown runs in reverse of creation, so the window outlives the device that presents to it.
  // The null checks cover a constructor that stopped partway.
  ~Device() {
    if (device) device->Release();
    if (d3d) d3d->Release();
    if (window) SDL_DestroyWindow(window);
  }
};

// V must be the layout that fvf describes, since the bytes are copied as they are. The caller owns
// the returned reference and must release it before its Device goes out of scope.
template <typename V>
IDirect3DVertexBuffer8* MakeBuffer(IDirect3DDevice8* device, const std::vector<V>& v, DWORD fvf) {
  IDirect3DVertexBuffer8* vb = nullptr;
  device->CreateVertexBuffer(static_cast<UINT>(v.size() * sizeof(V)), 0, fvf, D3DPOOL_MANAGED, &vb);
  BYTE* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, v.data(), v.size() * sizeof(V));
  vb->Unlock();
  return vb;
}

// Fills a single-level square texture with a repeatable pattern; different seeds give different
// contents. The multiplication wraps and the OR forces alpha to 255: texel 1 with seed 0 is
// 0x9E3779B1, stored as 0xFF3779B1. The caller releases the texture.
IDirect3DTexture8* MakeTexture(IDirect3DDevice8* device, UINT size, DWORD seed) {
  IDirect3DTexture8* tex = nullptr;
  device->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex);
  D3DLOCKED_RECT rect{};
  tex->LockRect(0, &rect, nullptr, 0);
  auto* texels = static_cast<DWORD*>(rect.pBits);
  for (UINT i = 0; i < size * size; ++i) texels[i] = 0xFF000000u | (i * 2654435761u + seed);
  tex->UnlockRect(0);
  return tex;
}

// One frame of the scene's kind of churn: per element a block of render and stage states (most
// already in force), a texture, a stream, a vertex format, sometimes a world matrix, then draws.
void SceneFrame(IDirect3DDevice8* d, IDirect3DTexture8* const* textures,
                IDirect3DVertexBuffer8* sceneVb, IDirect3DVertexBuffer8* screenVb, int& calls) {
  // Both lambdas pair the call with its count, so a state set through them cannot be left out of
  // the ratio. Direct calls to d must adjust calls by hand.
  auto rs = [&](D3DRENDERSTATETYPE s, DWORD v) {
    d->SetRenderState(s, v);
    ++calls;
  };
  auto tss = [&](DWORD stage, D3DTEXTURESTAGESTATETYPE t, DWORD v) {
    d->SetTextureStageState(stage, t, v);
    ++calls;
  };
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  d->BeginScene();
  calls += 2;
  D3DMATRIX world{};
  world._11 = world._22 = world._33 = world._44 = 1.0f;
  // An element makes 12 state calls, 2 for format and stream, 60 for textures and draws and 6 for
  // transforms, 80 in all. Ten elements plus the clear, begin, end and present give 804 calls, 300
  // of them draws.
  for (int element = 0; element < 10; ++element) {
    // True for elements 1, 4 and 7, so blending and its destination factor switch on and off
    // through the frame.
    const bool blended = element % 3 == 1;
    rs(D3DRS_LIGHTING, element % 2);
    rs(D3DRS_ZENABLE, element != 0);
    rs(D3DRS_ALPHABLENDENABLE, blended);
    rs(D3DRS_ALPHATESTENABLE, element == 3 || element == 8);
    rs(D3DRS_ALPHAREF, 48);
    rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    rs(D3DRS_DESTBLEND, blended ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
    tss(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    tss(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    tss(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    tss(0, D3DTSS_ALPHAOP, element == 3 ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
    tss(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // The last element alone uses pretransformed vertices. Format, buffer and stride have to
    // switch together, or the stream would be read with the wrong layout.
    const bool screen = element == 9;
    d->SetVertexShader(screen ? 0x144 : 0x152);
    d->SetStreamSource(0, screen ? screenVb : sceneVb,
                       screen ? sizeof(ScreenVertex) : sizeof(SceneVertex));
    calls += 2;
    for (int draw = 0; draw < 30; ++draw) {
      // The texture changes every six draws, so five of six calls set what is already bound.
      // Element 9 goes through textures 1, 2, 3, 4 and 5.
      d->SetTexture(0, textures[(element + draw / 6) % 8]);
      ++calls;
      if (draw % 5 == 0) {
        // Moves the x translation at draws 0, 5, 10 and so on up to 25, giving 0 to 0.25; the next
        // element's first draw puts it back to 0.
        world._41 = static_cast<float>(draw) * 0.01f;
        d->SetTransform(D3DTS_WORLD, &world);
        ++calls;
      }
      d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
      ++calls;
    }
  }
  d->EndScene();
  d->Present(nullptr, nullptr, nullptr, nullptr);
  calls += 2;
}

void BM_SceneFrame(benchmark::State& state) {
  Device dev(640, 480);
  if (dev.device == nullptr) {
    state.SkipWithError("no GL device");
    return;
  }
  IDirect3DDevice8* d = dev.device;
  IDirect3DTexture8* textures[8];
  for (int i = 0; i < 8; ++i) textures[i] = MakeTexture(d, 64, static_cast<DWORD>(i));
  const D3DCOLOR c = 0xFFFFFFFF;
  IDirect3DVertexBuffer8* sceneVb = MakeBuffer<SceneVertex>(d,
                                                            {{-1, 1, 0.5f, 0, 1, 0, c, 0, 0},
                                                             {1, 1, 0.5f, 0, 1, 0, c, 1, 0},
                                                             {-1, -1, 0.5f, 0, 1, 0, c, 0, 1},
                                                             {1, -1, 0.5f, 0, 1, 0, c, 1, 1}},
                                                            0x152);
  IDirect3DVertexBuffer8* screenVb = MakeBuffer<ScreenVertex>(d,
                                                              {{0, 0, 0.5f, 1, c, 0, 0},
                                                               {64, 0, 0.5f, 1, c, 1, 0},
                                                               {0, 64, 0.5f, 1, c, 0, 1},
                                                               {64, 64, 0.5f, 1, c, 1, 1}},
                                                              0x144);
  int calls = 0;
  SceneFrame(d, textures, sceneVb, screenVb, calls);  // the first frame compiles every program
  // Taken after the warm-up frame, so the reported figure covers just the compiles that happen
  // during the timed frames.
  const std::uint64_t compiles = GlBackendCounters().glslCompiles;
  std::uint64_t glCalls = 0, d3dCalls = 0, frames = 0;
  for (auto _ : state) {
    const std::uint64_t before = GlBackendCounters().glCalls;
    // SceneFrame adds to the count it is given, so it is cleared to keep the warm-up and earlier
    // frames out of this frame's share.
    calls = 0;
    SceneFrame(d, textures, sceneVb, screenVb, calls);
    glCalls += GlBackendCounters().glCalls - before;
    d3dCalls += static_cast<std::uint64_t>(calls);
    ++frames;
  }
  // Below 1 means the layer issued fewer GL calls than it received; 402 GL calls for the 804 of a
  // frame would give 0.5.
  state.counters["gl_calls_per_d3d_call"] =
      static_cast<double>(glCalls) / static_cast<double>(d3dCalls);
  state.counters["gl_calls_per_frame"] = static_cast<double>(glCalls) / static_cast<double>(frames);
  state.counters["d3d_calls_per_frame"] =
      static_cast<double>(d3dCalls) / static_cast<double>(frames);
  state.counters["compiles_after_first_frame"] =
      static_cast<double>(GlBackendCounters().glslCompiles - compiles);
  for (IDirect3DTexture8* t : textures) t->Release();
  sceneVb->Release();
  screenVb->Release();
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

void BM_FullScreenDevice(benchmark::State& state) {
  Device dev(kWidth, kHeight);
  if (dev.device == nullptr) {
    state.SkipWithError("no GL device");
    return;
  }
  IDirect3DDevice8* d = dev.device;
  IDirect3DTexture8* tex = MakeTexture(d, 512, 7);
  const D3DCOLOR c = 0xFFFFFFFF;
  // Direct3D 8 puts pixel centres on whole coordinates, so the quad is shifted by half a pixel.
  // Pixel 0 then samples u = 0.5/1280, as it does in the bare GL version.
  const float w = kWidth, h = kHeight;
  IDirect3DVertexBuffer8* vb = MakeBuffer<ScreenVertex>(d,
                                                        {{-0.5f, -0.5f, 0.5f, 1, c, 0, 0},
                                                         {w - 0.5f, -0.5f, 0.5f, 1, c, 1, 0},
                                                         {-0.5f, h - 0.5f, 0.5f, 1, c, 0, 1},
                                                         {w - 0.5f, h - 0.5f, 0.5f, 1, c, 1, 1}},
                                                        0x144);
  // State is set once outside the loop, so the timing holds the draw and the present but no state
  // churn. No clear is needed because the quad covers the whole target.
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  d->SetTexture(0, tex);
  d->SetVertexShader(0x144);
  d->SetStreamSource(0, vb, sizeof(ScreenVertex));
  for (auto _ : state) {
    d->BeginScene();
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);  // headless: ends with glFinish
  }
  // Unbinds the texture and stream before their references are dropped.
  d->SetTexture(0, nullptr);
  d->SetStreamSource(0, nullptr, 0);
  tex->Release();
  vb->Release();
}
BENCHMARK(BM_FullScreenDevice)->Unit(benchmark::kMillisecond);

// The null length array makes GL read up to the terminating zero, so text must be zero-terminated.
GLuint Compile(GLenum kind, const char* text) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  return s;
}

void BM_FullScreenBareGl(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no SDL video");
    return;
  }
  // SDL applies these attributes when the window and context are created, so they have to come
  // first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* window = SDL_CreateWindow("bare", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (context == nullptr) {
    state.SkipWithError("no GL context");
    return;
  }
  SDL_GL_SetSwapInterval(0);
  const GLuint program = glCreateProgram();
  // Builds one oversized triangle from the vertex number, with no buffer: ids 0, 1 and 2 give p =
  // (0,0), (2,0), (0,2) and clip corners (-1,-1), (3,-1), (-1,3). The visible part has uv from 0
  // to 1, and flipping y puts the first texel row at the top, as in the device version.
  glAttachShader(program, Compile(GL_VERTEX_SHADER, R"(#version 330 core
out vec2 uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  uv = vec2(p.x, 1.0 - p.y);
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})"));
  glAttachShader(program, Compile(GL_FRAGMENT_SHADER, R"(#version 330 core
in vec2 uv;
uniform sampler2D tex;
out vec4 color;
void main() { color = texture(tex, uv); })"));
  glLinkProgram(program);
  glUseProgram(program);
  GLuint vao = 0, tex = 0;
  glGenVertexArrays(1, &vao);
  // A core profile refuses to draw without a bound vertex array, even when no attributes are read.
  glBindVertexArray(vao);
  std::vector<std::uint32_t> texels(512 * 512);
  // Same formula as MakeTexture with seed 7, so both quad benchmarks sample identical texels.
  for (std::size_t i = 0; i < texels.size(); ++i)
    texels[i] = 0xFF000000u | (static_cast<std::uint32_t>(i) * 2654435761u + 7);
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 512, 512, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glViewport(0, 0, kWidth, kHeight);
  for (auto _ : state) {
    glDrawArrays(GL_TRIANGLES, 0, 3);
    SDL_GL_SwapWindow(window);
    // Waits for the drawing to complete, so an iteration times the rendering and not just the
    // queuing of commands.
    glFinish();
  }
  // GL objects are deleted while their context is still current; the context then goes before its
  // window.
  glDeleteTextures(1, &tex);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
}
BENCHMARK(BM_FullScreenBareGl)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
