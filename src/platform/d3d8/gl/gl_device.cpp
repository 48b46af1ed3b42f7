#include "platform/d3d8/gl/gl_device.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>

#include "platform/d3d8/device_core_checks.h"
#include "platform/d3d8/device_state_defaults.h"
#include "platform/d3d8/gl/gl_counters.h"
#include "platform/d3d8/gl/gl_frame_clock.h"
#include "platform/d3d8/gl/vs11_glsl_translator.h"
#include "platform/d3d8/primitive_counts.h"
#include "platform/d3dx8/vs11_program.h"

namespace {

#define COUNT_CALL() (++GlBackendCounters().deviceCalls)

// Unpacks a D3DCOLOR, which holds alpha in its top byte, then red, green and blue, into the RGBA
// order GL takes. 0x80FF0000 gives 1, 0, 0 and about 0.502.
void ColorOf(D3DCOLOR c, float out[4]) {
  out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(c & 0xFF) / 255.0f;
  out[3] = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
}

// Looks for a known rasteriser name anywhere in the renderer string, ignoring case, because
// drivers add further details around it. A null string counts as hardware.
bool IsSoftwareRenderer(const char* renderer) {
  if (renderer == nullptr) return false;
  std::string name(renderer);
  // tolower is undefined for negative values other than EOF, so each character passes through
  // unsigned char first.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* soft : {"llvmpipe", "softpipe", "swrast"})
    if (name.find(soft) != std::string::npos) return true;
  return false;
}

double g_swapPacingRefreshHz = 0.0;

}  // namespace

double GlSwapPacingRefreshHz() { return g_swapPacingRefreshHz; }

GlDevice::GlDevice(GlDirect3D* d3d, SDL_Window* window, bool ownsWindow, SDL_GLContext context,
                   const D3DPRESENT_PARAMETERS& parameters)
    : d3d_(d3d),
      window_(window),
      ownsWindow_(ownsWindow),
      context_(context),
      parameters_(parameters) {
  d3d_->AddRef();
  hiddenAtCreation_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN) != 0;
  deviceCaps_ = d3d_->DeviceCaps();
}

GlDevice::~GlDevice() {
  MakeCurrent();
  for (IDirect3DBaseTexture8*& t : textures_) {
    if (t != nullptr) t->Release();
    t = nullptr;
  }
  if (stream0_ != nullptr) stream0_->Release();
  if (indices_ != nullptr) indices_->Release();
  if (renderTarget_ != nullptr) renderTarget_->Release();
  if (depthStencil_ != nullptr) depthStencil_->Release();
  scaled_.Destroy();
  DestroyBackBuffer();
  framebuffers_.Release();
  layouts_.Release();
  for (auto& entry : samplers_) GLC(glDeleteSamplers(1, &entry.second));
  programs_.Release();
  for (auto& entry : shaders_) {
    if (entry.second.shader != 0) GLC(glDeleteShader(entry.second.shader));
  }
  if (upBuffer_ != 0) GLC(glDeleteBuffers(1, &upBuffer_));
  present_.Release();
  if (whiteTexture_ != 0) GLC(glDeleteTextures(1, &whiteTexture_));
  // Resources the caller still holds outlive the context: they stop touching GL.
  const std::set<GlDeviceChild*> orphans = children_;
  for (GlDeviceChild* child : orphans) child->Orphan();
  children_.clear();
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(context_);
  if (ownsWindow_) SDL_DestroyWindow(window_);
  d3d_->Release();
}

void GlDevice::MakeCurrent() {
  if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

bool GlDevice::Initialise() {
  MakeCurrent();
  cache_.Invalidate();
  // Direct3D calls faces clockwise on a screen whose y grows downward. Images here are stored
  // top row first, so GL (whose window y grows upward) sees those faces counter-clockwise.
  GLC(glFrontFace(GL_CCW));
  GLC(glGenBuffers(1, &upBuffer_));
  if (!present_.Initialise(programs_)) return false;
  // What a stage without a texture samples: white, so it passes its other argument through.
  const GLubyte white[4] = {255, 255, 255, 255};
  GLC(glGenTextures(1, &whiteTexture_));
  cache_.SelectTexture(0, whiteTexture_);
  GLC(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white));
  GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
  GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
  GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
  cache_.SelectTexture(0, 0);
  layouts_.Initialise();
  if (!CreateBackBuffer()) return false;
  ResetStates();

  softwareRenderer_ =
      IsSoftwareRenderer(reinterpret_cast<const char*>(GLC(glGetString(GL_RENDERER))));
  const GlBackendOptions& options = d3d_->Options();
  if (options.renderScale > 0.0f) {
    scale_ = std::clamp(options.renderScale, 0.5f, 1.0f);
    if (scale_ < 1.0f && (samples_ != 0 || !PrepareSceneTarget())) scale_ = 1.0f;
  } else if (softwareRenderer_ && options.targetFps > 0.0) {
    adaptiveScale_ = true;
    scaleChooser_.SetBudget(1000.0 / options.targetFps);
  }
  // The swap waits for the display only where the interval took and the renderer honours it.
  int interval = SDL_GL_GetSwapInterval();
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  g_swapPacingRefreshHz = 0.0;
  if (interval != 0 && !softwareRenderer_ && !options.headless && display >= 0 &&
      SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    g_swapPacingRefreshHz = mode.refresh_rate;
  return true;
}

bool GlDevice::CreateBackBuffer() {
  samples_ = parameters_.MultiSampleType >= 2 ? static_cast<UINT>(parameters_.MultiSampleType) : 0;
  D3DSURFACE_DESC desc{parameters_.BackBufferFormat,
                       D3DRTYPE_SURFACE,
                       D3DUSAGE_RENDERTARGET,
                       D3DPOOL_DEFAULT,
                       FormatLevelSize(parameters_.BackBufferFormat, parameters_.BackBufferWidth,
                                       parameters_.BackBufferHeight),
                       parameters_.MultiSampleType,
                       parameters_.BackBufferWidth,
                       parameters_.BackBufferHeight};
  backBuffer_ = new GlSurface(this, desc, nullptr, 0);
  backBuffer_->Allocate();
  if (parameters_.EnableAutoDepthStencil) {
    D3DSURFACE_DESC depth = desc;
    depth.Format = parameters_.AutoDepthStencilFormat;
    depth.Usage = D3DUSAGE_DEPTHSTENCIL;
    autoDepth_ = new GlSurface(this, depth, nullptr, 0);
    autoDepth_->Allocate();
  }
  if (samples_ > 0) {
    GLC(glGenTextures(1, &resolveTexture_));
    cache_.SelectTexture(2, resolveTexture_);
    GLC(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(desc.Width),
                     static_cast<GLsizei>(desc.Height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    GLC(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    GLC(glGenFramebuffers(1, &resolveFbo_));
    cache_.BindFramebuffer(resolveFbo_);
    GLC(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture_,
                               0));
  }
  const GLuint fbo = framebuffers_.For(backBuffer_, autoDepth_);
  return fbo != 0;
}

void GlDevice::DestroyBackBuffer() {
  if (backBuffer_ != nullptr) {
    framebuffers_.DropOf(backBuffer_);
    backBuffer_->Release();
    backBuffer_ = nullptr;
  }
  if (autoDepth_ != nullptr) {
    framebuffers_.DropOf(autoDepth_);
    autoDepth_->Release();
    autoDepth_ = nullptr;
  }
  if (resolveFbo_ != 0) {
    cache_.BindFramebuffer(0);
    GLC(glDeleteFramebuffers(1, &resolveFbo_));
  }
  if (resolveTexture_ != 0) {
    cache_.BindTexture(2, 0);
    GLC(glDeleteTextures(1, &resolveTexture_));
  }
  resolveFbo_ = resolveTexture_ = 0;
}

void GlDevice::ResetStates() {
  for (IDirect3DBaseTexture8*& t : textures_) {
    if (t != nullptr) t->Release();
    t = nullptr;
  }
  AssignReference(stream0_, static_cast<GlVertexBuffer*>(nullptr));
  AssignReference(indices_, static_cast<GlIndexBuffer*>(nullptr));
  core_.ResetStates(parameters_.EnableAutoDepthStencil != FALSE, parameters_.BackBufferWidth,
                    parameters_.BackBufferHeight);
  stride0_ = baseVertexIndex_ = 0;
  AssignReference(renderTarget_, backBuffer_);
  AssignReference(depthStencil_, autoDepth_);
  programDirty_ = true;
  ++transformVersion_;
  ++lightVersion_;
  ++fragmentVersion_;
  ++viewportVersion_;
  ++constantVersion_;
}

bool GlDevice::WindowUnusable() const {
  const Uint32 flags = SDL_GetWindowFlags(window_);
  if ((flags & SDL_WINDOW_MINIMIZED) != 0) return true;
  // Hidden counts as unusable only for a window that was visible at creation. Otherwise a device
  // made on a hidden window would be lost from its first moment.
  return (flags & SDL_WINDOW_HIDDEN) != 0 && !hiddenAtCreation_;
}

HRESULT GlDevice::TestCooperativeLevel() {
  COUNT_CALL();
  // A lost device does not recover by itself. After the window is minimised and restored, this
  // answers DEVICENOTRESET on each call until a successful Reset sets cooperative_ back to D3D_OK.
  if (WindowUnusable()) {
    cooperative_ = D3DERR_DEVICELOST;
  } else if (cooperative_ == D3DERR_DEVICELOST) {
    cooperative_ = D3DERR_DEVICENOTRESET;
  }
  return cooperative_;
}

HRESULT GlDevice::GetDirect3D(IDirect3D8** d3d) {
  if (d3d == nullptr) return D3DERR_INVALIDCALL;
  d3d_->AddRef();
  *d3d = d3d_;
  return D3D_OK;
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS8* caps) {
  COUNT_CALL();
  if (caps == nullptr) return D3DERR_INVALIDCALL;
  *caps = deviceCaps_;
  return D3D_OK;
}

HRESULT GlDevice::GetDisplayMode(D3DDISPLAYMODE* mode) {
  // Describes the back buffer and not the monitor, so a window on a larger desktop reports its own
  // size. The refresh rate is given as 0, meaning unspecified.
  if (mode == nullptr) return D3DERR_INVALIDCALL;
  *mode = D3DDISPLAYMODE{parameters_.BackBufferWidth, parameters_.BackBufferHeight, 0,
                         parameters_.BackBufferFormat};
  return D3D_OK;
}

HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* p) {
  COUNT_CALL();
  if (FAILED(CheckPresentParameters(p))) return D3DERR_INVALIDCALL;
  if (WindowUnusable()) {
    cooperative_ = D3DERR_DEVICELOST;
    return D3DERR_DEVICELOST;
  }
  MakeCurrent();
  AssignReference(renderTarget_, static_cast<GlSurface*>(nullptr));
  AssignReference(depthStencil_, static_cast<GlSurface*>(nullptr));
  scaled_.Destroy();
  DestroyBackBuffer();
  parameters_ = *p;
  if (!CreateBackBuffer()) return D3DERR_OUTOFVIDEOMEMORY;
  ResetStates();
  if (scale_ < 1.0f && samples_ == 0 && !PrepareSceneTarget()) scale_ = 1.0f;
  cooperative_ = D3D_OK;
  return D3D_OK;
}

HRESULT GlDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** out) {
  if (FAILED(CheckBackBufferRequest(index, type, out))) return D3DERR_INVALIDCALL;
  backBuffer_->AddRef();
  *out = backBuffer_;
  return D3D_OK;
}

void GlDevice::SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) {
  COUNT_CALL();
  if (SUCCEEDED(core_.SetGammaRamp(flags, ramp))) present_.RampChanged();
}

void GlDevice::GetGammaRamp(D3DGAMMARAMP* ramp) {
  COUNT_CALL();
  core_.GetGammaRamp(ramp);
}

// ---- resources ----

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DTexture8** texture) {
  COUNT_CALL();
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (FAILED(CheckTextureCreation(deviceCaps_, width, height, usage, format, pool))) {
    return D3DERR_INVALIDCALL;
  }
  // What GL stores: a format it has, block formats where the context decodes them, and no
  // render target of blocks.
  GlFormat f;
  if (!GlFormatOf(format, f) || (f.compressed && !Caps().s3tc) ||
      ((usage & D3DUSAGE_RENDERTARGET) != 0 && f.compressed)) {
    return D3DERR_INVALIDCALL;
  }
  MakeCurrent();
  while (GLC(glGetError()) != GL_NO_ERROR) {
  }
  auto* created = new GlTexture(this, width, height, levels, usage, format, pool);
  if (GLC(glGetError()) == GL_OUT_OF_MEMORY) {
    created->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *texture = created;
  return D3D_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer8** buffer) {
  COUNT_CALL();
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (FAILED(CheckVertexBufferCreation(length, fvf))) return D3DERR_INVALIDCALL;
  MakeCurrent();
  *buffer = new GlVertexBuffer(this, D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER,
                                                          usage, pool, length, fvf});
  return D3D_OK;
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer8** buffer) {
  COUNT_CALL();
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // The buffers hold 16-bit indices only, whatever caps were given.
  if (FAILED(CheckIndexBufferCreation(deviceCaps_, length, format)) || format != D3DFMT_INDEX16) {
    return D3DERR_INVALIDCALL;
  }
  MakeCurrent();
  *buffer = new GlIndexBuffer(
      this, D3DINDEXBUFFER_DESC{format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
  return D3D_OK;
}

HRESULT GlDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample,
                                            IDirect3DSurface8** surface) {
  COUNT_CALL();
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (FAILED(CheckDepthStencilCreation(deviceCaps_, width, height, format))) {
    return D3DERR_INVALIDCALL;
  }
  const D3DSURFACE_DESC desc = DepthStencilSurfaceDesc(format, width, height, multiSample);
  auto* created = new GlSurface(this, desc, nullptr, 0);
  created->Allocate();
  *surface = created;
  return D3D_OK;
}

HRESULT GlDevice::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depth) {
  COUNT_CALL();
  auto* rt = dynamic_cast<GlSurface*>(renderTarget);
  auto* ds = dynamic_cast<GlSurface*>(depth);
  if (FAILED(CheckRenderTargets(renderTarget, rt != nullptr ? &rt->Desc() : nullptr, depth,
                                ds != nullptr ? &ds->Desc() : nullptr, renderTarget_->Desc()))) {
    return D3DERR_INVALIDCALL;
  }
  GlSurface* target = rt != nullptr ? rt : renderTarget_;
  MakeCurrent();
  if (framebuffers_.For(target, ds) == 0) return D3DERR_INVALIDCALL;
  AssignReference(renderTarget_, target);
  AssignReference(depthStencil_, ds);
  programDirty_ = true;  // whether the target keeps alpha is part of the key
  core_.CoverTarget(target->Desc().Width, target->Desc().Height);
  ++viewportVersion_;
  return D3D_OK;
}

HRESULT GlDevice::GetRenderTarget(IDirect3DSurface8** renderTarget) {
  COUNT_CALL();
  if (renderTarget == nullptr) return D3DERR_INVALIDCALL;
  renderTarget_->AddRef();
  *renderTarget = renderTarget_;
  return D3D_OK;
}

HRESULT GlDevice::GetDepthStencilSurface(IDirect3DSurface8** depth) {
  COUNT_CALL();
  if (depth == nullptr) return D3DERR_INVALIDCALL;
  *depth = depthStencil_;
  // The caller's pointer is already null at this point, and no reference is taken.
  if (depthStencil_ == nullptr) return D3DERR_NOTFOUND;
  depthStencil_->AddRef();
  return D3D_OK;
}

// ---- frame ----

HRESULT GlDevice::BeginScene() {
  COUNT_CALL();
  const HRESULT hr = core_.BeginScene();
  if (SUCCEEDED(hr) && frameStartMs_ < 0.0) frameStartMs_ = GlWallMs();
  return hr;
}

HRESULT GlDevice::EndScene() {
  COUNT_CALL();
  return core_.EndScene();
}

void GlDevice::ApplyTarget() {
  cache_.BindFramebuffer(TargetFramebuffer());
  GLint r[4];
  TargetRect(static_cast<LONG>(core_.Viewport().X), static_cast<LONG>(core_.Viewport().Y),
             static_cast<LONG>(core_.Viewport().Width), static_cast<LONG>(core_.Viewport().Height),
             r);
  cache_.Viewport(r[0], r[1], r[2], r[3]);
  cache_.DepthRange(core_.Viewport().MinZ, core_.Viewport().MaxZ);
}

HRESULT GlDevice::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) {
  COUNT_CALL();
  if (FAILED(CheckClear(rectCount, rects, flags, z, depthStencil_ != nullptr))) {
    return D3DERR_INVALIDCALL;
  }
  // Only a depth format with stencil bits has a stencil to clear.
  const bool clearStencil =
      (flags & D3DCLEAR_STENCIL) != 0 && depthStencil_->Desc().Format == D3DFMT_D24S8;
  if ((flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) == 0 && !clearStencil) return D3D_OK;
  MakeCurrent();
  if ((flags & D3DCLEAR_TARGET) != 0) PrepareOverlayDraw(D3DPT_TRIANGLELIST, nullptr, 0, 0);
  cache_.BindFramebuffer(TargetFramebuffer());
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    ColorOf(color, c);
    cache_.ClearColor(c[0], c[1], c[2], c[3]);
    cache_.ColorMask(true, true, true, true);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    cache_.ClearDepth(z);
    cache_.DepthMask(true);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (clearStencil) {
    GLC(glClearStencil(static_cast<GLint>(stencil & 0xFF)));
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // Direct3D clears the viewport (or the given rectangles inside it), not the whole target.
  cache_.Scissor(true);
  const DWORD count = rectCount == 0 ? 1 : rectCount;
  for (DWORD i = 0; i < count; ++i) {
    LONG x1 = static_cast<LONG>(core_.Viewport().X), y1 = static_cast<LONG>(core_.Viewport().Y);
    LONG x2 = x1 + static_cast<LONG>(core_.Viewport().Width),
         y2 = y1 + static_cast<LONG>(core_.Viewport().Height);
    if (rectCount != 0) {
      x1 = std::max(x1, rects[i].x1);
      y1 = std::max(y1, rects[i].y1);
      x2 = std::min(x2, rects[i].x2);
      y2 = std::min(y2, rects[i].y2);
      if (x2 <= x1 || y2 <= y1) continue;
    }
    GLint r[4];
    TargetRect(x1, y1, x2 - x1, y2 - y1, r);
    cache_.ScissorRect(r[0], r[1], r[2], r[3]);
    GLC(glClear(mask));
  }
  cache_.Scissor(false);
  return D3D_OK;
}

// ---- state ----

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  COUNT_CALL();
  const HRESULT hr = core_.SetTransform(state, matrix);
  // Only stage 0 of the fixed-function programs reads a texture transform.
  if (SUCCEEDED(hr) && (state < D3DTS_TEXTURE1 || state > D3DTS_TEXTURE7)) ++transformVersion_;
  return hr;
}

HRESULT GlDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  COUNT_CALL();
  return core_.GetTransform(state, matrix);
}

HRESULT GlDevice::SetViewport(const D3DVIEWPORT8* v) {
  COUNT_CALL();
  const HRESULT hr = core_.SetViewport(v, renderTarget_->Desc());
  if (SUCCEEDED(hr)) ++viewportVersion_;
  return hr;
}

HRESULT GlDevice::GetViewport(D3DVIEWPORT8* viewport) {
  COUNT_CALL();
  return core_.GetViewport(viewport);
}

HRESULT GlDevice::SetMaterial(const D3DMATERIAL8* material) {
  COUNT_CALL();
  const HRESULT hr = core_.SetMaterial(material);
  if (SUCCEEDED(hr)) ++lightVersion_;
  return hr;
}

HRESULT GlDevice::GetMaterial(D3DMATERIAL8* material) { return core_.GetMaterial(material); }

HRESULT GlDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
  COUNT_CALL();
  const HRESULT hr = core_.SetLight(index, light);
  if (FAILED(hr)) return hr;
  ++lightVersion_;
  if (index == 0) programDirty_ = true;
  return D3D_OK;
}

HRESULT GlDevice::GetLight(DWORD index, D3DLIGHT8* light) { return core_.GetLight(index, light); }

HRESULT GlDevice::LightEnable(DWORD index, BOOL enable) {
  COUNT_CALL();
  const HRESULT hr = core_.LightEnable(deviceCaps_, index, enable);
  if (FAILED(hr)) return hr;
  ++lightVersion_;
  programDirty_ = true;  // whether a light is on is part of the lit programs
  return D3D_OK;
}

HRESULT GlDevice::GetLightEnable(DWORD index, BOOL* enable) {
  return core_.GetLightEnable(index, enable);
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  COUNT_CALL();
  if (state < kRenderStateCount && core_.RenderState(state) == value) return D3D_OK;
  const HRESULT hr = core_.SetRenderState(state, value);
  if (FAILED(hr)) return hr;
  switch (state) {
    case D3DRS_AMBIENT: ++lightVersion_; break;
    // The states in a program's key.
    case D3DRS_LIGHTING:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_FOGENABLE:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND: programDirty_ = true; break;
    case D3DRS_ALPHAREF:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_TEXTUREFACTOR: ++fragmentVersion_; break;
    default: break;
  }
  return D3D_OK;
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  COUNT_CALL();
  return core_.GetRenderState(state, value);
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  COUNT_CALL();
  auto* ours = dynamic_cast<GlTexture*>(texture);
  const HRESULT hr = CheckTextureStage(stage, texture, ours);
  if (FAILED(hr)) return hr;
  // Whether stage 1 has a texture decides whether an idle stage 1 is left out of the program.
  if (stage == 1 && (textures_[1] == nullptr) != (texture == nullptr)) programDirty_ = true;
  AssignReference(textures_[stage], texture);
  return D3D_OK;
}

HRESULT GlDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  // An empty stage is a success with a null result, unlike GetDepthStencilSurface, which reports a
  // missing surface as not found.
  if (texture == nullptr || stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  *texture = textures_[stage];
  if (*texture != nullptr) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  COUNT_CALL();
  if (KnownTextureStageState(stage, type) && core_.StageState(stage, type) == value) return D3D_OK;
  const HRESULT hr = core_.SetTextureStageState(stage, type, value);
  if (FAILED(hr)) return hr;
  switch (type) {
    // Sampler states are looked up at each draw; the others are in a program's key.
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
    case D3DTSS_MIPFILTER: break;
    default: programDirty_ = true; break;
  }
  return D3D_OK;
}

HRESULT GlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  COUNT_CALL();
  return core_.GetTextureStageState(stage, type, value);
}

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  COUNT_CALL();
  auto* vb = dynamic_cast<GlVertexBuffer*>(buffer);
  const HRESULT hr = CheckStreamSource(deviceCaps_, stream, buffer, vb, stride);
  if (FAILED(hr)) return hr;
  AssignReference(stream0_, vb);
  stride0_ = stride;
  return D3D_OK;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  COUNT_CALL();
  auto* ib = dynamic_cast<GlIndexBuffer*>(buffer);
  const HRESULT hr = CheckIndices(buffer, ib);
  if (FAILED(hr)) return hr;
  AssignReference(indices_, ib);
  baseVertexIndex_ = baseVertexIndex;
  return D3D_OK;
}

// ---- vertex shaders ----

HRESULT GlDevice::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                                     DWORD) {
  COUNT_CALL();
  if (handle == nullptr) return D3DERR_INVALIDCALL;
  VertexShaderTokens tokens;
  if (FAILED(ReadVertexShader(declaration, function, tokens))) return D3DERR_INVALIDCALL;
  GlVertexShader shader;
  shader.declaration = tokens.declaration;
  if (function != nullptr) {
    auto program = std::make_unique<Vs11Program>();  // large: kept off the stack
    if (FAILED(Vs11Decode(function, tokens.functionLength, *program))) return D3DERR_INVALIDCALL;
    MakeCurrent();
    shader.shader = GlProgramCache::CompileShader(
        GL_VERTEX_SHADER, TranslateVs11ToGlsl(*program, shader.declaration));
    if (shader.shader == 0) return D3DERR_INVALIDCALL;
  }
  const DWORD newHandle = core_.NewVertexShaderHandle();
  shaders_[newHandle] = shader;
  *handle = newHandle;
  return D3D_OK;
}

HRESULT GlDevice::SetVertexShader(DWORD handleOrFvf) {
  COUNT_CALL();
  const DWORD before = core_.VertexShader();
  const HRESULT hr = core_.SetVertexShader(handleOrFvf);
  if (SUCCEEDED(hr) && before != handleOrFvf) programDirty_ = true;
  return hr;
}

HRESULT GlDevice::GetVertexShader(DWORD* handleOrFvf) { return core_.GetVertexShader(handleOrFvf); }

HRESULT GlDevice::DeleteVertexShader(DWORD handle) {
  COUNT_CALL();
  if (FAILED(core_.DeleteVertexShader(handle))) return D3DERR_INVALIDCALL;
  auto it = shaders_.find(handle);
  MakeCurrent();
  // Programs linked with this shader go with it.
  programDirty_ = true;
  currentProgram_ = nullptr;
  programs_.DropProgramsOf(handle);
  if (it->second.shader != 0) GLC(glDeleteShader(it->second.shader));
  shaders_.erase(it);
  return D3D_OK;
}

HRESULT GlDevice::SetVertexShaderConstant(DWORD firstRegister, const void* data, DWORD count) {
  COUNT_CALL();
  const HRESULT hr = core_.SetVertexShaderConstant(deviceCaps_, firstRegister, data, count);
  if (SUCCEEDED(hr)) ++constantVersion_;
  return hr;
}

HRESULT GlDevice::GetVertexShaderConstant(DWORD firstRegister, void* data, DWORD count) {
  return core_.GetVertexShaderConstant(deviceCaps_, firstRegister, data, count);
}
