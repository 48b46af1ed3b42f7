/*
 * Implements a Direct3D 8 device that renders nothing: a call is checked, the live configuration
 * may turn its success into a failure, the verdict is logged, and state changes only if the call
 * still succeeds. Calls whose state lives in core_ pass it a Logged functor for the decide-and-log
 * step. Others use Finish, or Decide and Record separately when the entry must gain the id or
 * handle of something created or returned. Bound textures, buffers and surfaces are held with Hold
 * and Drop, so the device's own references stay out of the log. Accepted draws also store a
 * snapshot of the state they ran with.
 */
#include "platform/d3d8/trace/trace_device.h"

#include <cstring>
#include <memory>

#include "platform/d3d8/device_core_caps.h"
#include "platform/d3d8/device_core_checks.h"
#include "platform/d3d8/device_state_defaults.h"
#include "platform/d3d8/trace/trace_direct3d.h"
#include "platform/d3dx8/vs11_program.h"

namespace {

// Logs whether a pointer was given, not its address, which can differ from run to run.
std::uint64_t Given(const void* p) { return p != nullptr ? 1 : 0; }

// Row by row: m[r][c] lands at 4 * r + c, so m[3][0] is element 12.
std::vector<float> MatrixData(const D3DMATRIX& m) {
  return std::vector<float>(&m.m[0][0], &m.m[0][0] + 16);
}

void AppendColor(std::vector<float>& out, const D3DCOLORVALUE& c) {
  out.insert(out.end(), {c.r, c.g, c.b, c.a});
}

// The decide step of a logged call: the configuration may still fail it, and it goes into the
// log with the verdict it ends with.
class Logged {
 public:
  // The argument list is copied into a vector because an initializer_list does not own its
  // elements. The context and the name are only referenced, so the functor must be used within the
  // call that builds it.
  Logged(TraceContext& context, const char* name, std::initializer_list<std::uint64_t> args,
         std::vector<float> data = {})
      : context_(context), name_(name), args_(args), data_(std::move(data)) {}
  // Moves the arguments and data into the entry, so one functor serves one call; a second use
  // would log empty lists.
  HRESULT operator()(HRESULT hr) {
    TraceCall call{name_, std::move(args_), std::move(data_), 0};
    // Decide comes before Record because it writes the final result into the entry that Record
    // then takes away.
    hr = context_.Decide(call, hr);
    context_.Record(std::move(call));
    return hr;
  }

 private:
  TraceContext& context_;
  const char* name_;
  std::vector<std::uint64_t> args_;
  std::vector<float> data_;
};

}  // namespace

// Needs a non-null d3d, which is held from here to the end of the destructor. The base class
// registers the device's id and starts it with one reference, the creator's.
TraceDevice::TraceDevice(std::shared_ptr<TraceContext> context, TraceDirect3D* d3d, UINT adapter,
                         HWND focusWindow, DWORD behaviour, const D3DPRESENT_PARAMETERS& parameters)
    : TraceRefCounted(std::move(context), "Device"),
      d3d_(d3d),
      adapter_(adapter),
      focusWindow_(focusWindow),
      behaviour_(behaviour) {
  d3d_->Hold();
  // Size and format stay zero here; ApplyParameters fills them in through Resize.
  D3DSURFACE_DESC desc{};
  desc.Type = D3DRTYPE_SURFACE;
  desc.Usage = D3DUSAGE_RENDERTARGET;
  backBuffer_ = new TraceSurface(context_, this, TraceSurfaceKind::kBackBuffer, desc);
  desc.Usage = D3DUSAGE_DEPTHSTENCIL;
  // Made even when the parameters ask for no automatic depth buffer, so a later Reset can switch
  // it on. ResetStates decides whether it is bound.
  autoDepth_ = new TraceSurface(context_, this, TraceSurfaceKind::kAutoDepth, desc);
  // Must precede ResetStates, which reads the stored parameters for the depth buffer choice and
  // the viewport size.
  ApplyParameters(parameters);
  ResetStates();
  context_->lastDevice = this;
}

// The back buffer can carry two device references, one from its creation and one from being the
// render target, and both are dropped here. A surface the caller still holds outlives the device.
TraceDevice::~TraceDevice() {
  ReleaseBindings();
  if (renderTarget_ != nullptr) renderTarget_->Drop();
  if (depthStencil_ != nullptr) depthStencil_->Drop();
  backBuffer_->Drop();
  autoDepth_->Drop();
  // A newer device may have taken this slot already, and its entry must stay.
  if (context_->lastDevice == this) context_->lastDevice = nullptr;
  // Last, because this may free the Direct3D object. The context survives through the shared
  // pointer, which the base destructor still needs to unregister the id.
  d3d_->Drop();
}

// Both surfaces are resized in place, not replaced, so pointers and ids obtained before a Reset
// still name the same objects.
void TraceDevice::ApplyParameters(const D3DPRESENT_PARAMETERS& p) {
  parameters_ = p;
  backBuffer_->Resize(p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat, p.MultiSampleType);
  // The depth buffer takes the back buffer's size and multisample type, so the two always match.
  autoDepth_->Resize(p.BackBufferWidth, p.BackBufferHeight, p.AutoDepthStencilFormat,
                     p.MultiSampleType);
}

// Each slot is nulled after its Drop, so a repeated call drops nothing twice. Strides and the base
// vertex index are left alone; ResetStates clears those itself.
void TraceDevice::ReleaseBindings() {
  for (IDirect3DBaseTexture8*& t : textures_) {
    // The downcast holds because SetTexture stores only pointers that passed its dynamic_cast to
    // TraceTexture.
    if (t != nullptr) static_cast<TraceTexture*>(t)->Drop();
    t = nullptr;
  }
  for (TraceVertexBuffer*& b : streams_) {
    if (b != nullptr) b->Drop();
    b = nullptr;
  }
  if (indices_ != nullptr) indices_->Drop();
  indices_ = nullptr;
}

// The state a new or reset device has: defaults everywhere, the back buffer and the automatic
// depth buffer as targets, the viewport covering the back buffer.
void TraceDevice::ResetStates() {
  ReleaseBindings();
  core_.ResetStates(parameters_.EnableAutoDepthStencil != FALSE, parameters_.BackBufferWidth,
                    parameters_.BackBufferHeight);
  // These are plain values that ReleaseBindings does not touch; without this an old stride would
  // survive a Reset with no buffer behind it.
  std::memset(strides_, 0, sizeof strides_);
  baseVertexIndex_ = 0;
  // On a Reset the back buffer may already be the target; Rebind holds before it drops, so passing
  // the same surface again is fine.
  Rebind(renderTarget_, backBuffer_);
  // Without an automatic depth buffer the slot becomes null, which Clear is told about and
  // GetDepthStencilSurface answers with D3DERR_NOTFOUND.
  Rebind(depthStencil_,
         parameters_.EnableAutoDepthStencil ? autoDepth_ : static_cast<TraceSurface*>(nullptr));
}

// Looks the adapter up on every call, so caps edited by a test apply from the next check on. The
// table built from default limits stands in when the adapter index no longer finds an entry.
const D3DCAPS8& TraceDevice::Caps() const {
  static const D3DCAPS8 shipped = DeviceCapsTable(DeviceLimits{});
  const TraceAdapter* adapter = d3d_->Adapter(adapter_);
  return adapter != nullptr ? adapter->caps : shipped;
}

// Returns 0 both for null and for a texture that is not a trace object. Real ids start at 1, so 0
// cannot be mistaken for one.
std::uint64_t TraceDevice::IdOf(IDirect3DBaseTexture8* texture) {
  if (texture == nullptr) return 0;
  auto* t = dynamic_cast<TraceTexture*>(texture);
  return t != nullptr ? t->TraceId() : 0;
}

std::uint64_t TraceDevice::IdOf(IDirect3DSurface8* surface) {
  if (surface == nullptr) return 0;
  auto* s = dynamic_cast<TraceSurface*>(surface);
  return s != nullptr ? s->TraceId() : 0;
}

// ---- device state and presentation ----

HRESULT TraceDevice::TestCooperativeLevel() {
  // A lost state is returned as it is: Decide consults failWhen only when the call would otherwise
  // succeed.
  return context_->Finish("TestCooperativeLevel", {}, cooperative_);
}

// The caller gets its own reference, taken with Hold so that no AddRef appears in the log; the
// caller's matching Release is logged.
HRESULT TraceDevice::GetDirect3D(IDirect3D8** d3d) {
  const HRESULT hr = context_->Finish("GetDirect3D", {}, d3d ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    d3d_->Hold();
    *d3d = d3d_;
  }
  return hr;
}

// Unlike Caps(), this has no fallback table: a missing adapter fails the call.
HRESULT TraceDevice::GetDeviceCaps(D3DCAPS8* caps) {
  const TraceAdapter* adapter = d3d_->Adapter(adapter_);
  // The log name is qualified because IDirect3D8 has a GetDeviceCaps too.
  const HRESULT hr =
      context_->Finish("Device::GetDeviceCaps", {}, caps && adapter ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) *caps = adapter->caps;
  return hr;
}

// Reports the presentation parameters, not the adapter's desktop: a 640x480 device answers 640x480
// even on a 1024x768 desktop.
HRESULT TraceDevice::GetDisplayMode(D3DDISPLAYMODE* mode) {
  const HRESULT hr = context_->Finish("GetDisplayMode", {}, mode ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    *mode = D3DDISPLAYMODE{parameters_.BackBufferWidth, parameters_.BackBufferHeight,
                           parameters_.FullScreen_RefreshRateInHz, parameters_.BackBufferFormat};
  }
  return hr;
}

// A refused Reset leaves bindings, states and parameters as they were.
HRESULT TraceDevice::Reset(D3DPRESENT_PARAMETERS* p) {
  HRESULT hr = CheckPresentParameters(p);
  // A device that is still lost cannot be reset; one in D3DERR_DEVICENOTRESET passes. Bad
  // parameters are reported ahead of the lost state.
  if (SUCCEEDED(hr) && cooperative_ == D3DERR_DEVICELOST) hr = D3DERR_DEVICELOST;
  std::vector<std::uint64_t> args;
  // With null parameters the call is still logged, with no arguments.
  if (p != nullptr) {
    args = {p->BackBufferWidth, p->BackBufferHeight,       p->BackBufferFormat,
            p->MultiSampleType, p->AutoDepthStencilFormat, static_cast<std::uint64_t>(p->Windowed)};
  }
  // Built by hand because Finish takes an initializer list, while these arguments are a vector
  // that may be empty.
  TraceCall call{"Reset", args, {}, 0};
  hr = context_->Decide(call, hr);
  context_->Record(std::move(call));
  // p is dereferenced below without a test, so CheckPresentParameters has to refuse null.
  if (SUCCEEDED(hr)) {
    cooperative_ = D3D_OK;
    ApplyParameters(*p);
    ResetStates();
    ++resets_;
  }
  return hr;
}

HRESULT TraceDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND override,
                             const void* dirtyRegion) {
  // Presenting between BeginScene and EndScene is an invalid call, and that verdict wins over a
  // lost device.
  HRESULT hr = core_.InScene() ? D3DERR_INVALIDCALL : D3D_OK;
  // Every state other than D3D_OK is reported as lost, including D3DERR_DEVICENOTRESET;
  // TestCooperativeLevel tells them apart.
  if (SUCCEEDED(hr) && cooperative_ != D3D_OK) hr = D3DERR_DEVICELOST;
  hr = context_->Finish(
      "Present", {Given(sourceRect), Given(destRect), Given(override), Given(dirtyRegion)}, hr);
  if (SUCCEEDED(hr)) ++presents_;
  return hr;
}

HRESULT TraceDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                                   IDirect3DSurface8** backBuffer) {
  const HRESULT hr = context_->Finish("GetBackBuffer", {index, static_cast<DWORD>(type)},
                                      CheckBackBufferRequest(index, type, backBuffer));
  if (SUCCEEDED(hr)) {
    // This reference belongs to the caller, in addition to those the device keeps.
    backBuffer_->Hold();
    *backBuffer = backBuffer_;
  }
  return hr;
}

void TraceDevice::SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) {
  std::vector<float> data;
  if (ramp != nullptr) {
    // Three channels of 256 entries, red then green then blue, so green entry 10 is element 266. A
    // null ramp logs no data.
    data.reserve(768);
    for (WORD v : ramp->red) data.push_back(v);
    for (WORD v : ramp->green) data.push_back(v);
    for (WORD v : ramp->blue) data.push_back(v);
  }
  core_.SetGammaRamp(flags, ramp,
                     Logged(*context_, "SetGammaRamp", {flags, Given(ramp)}, std::move(data)));
}

void TraceDevice::GetGammaRamp(D3DGAMMARAMP* ramp) {
  core_.GetGammaRamp(ramp, Logged(*context_, "GetGammaRamp", {Given(ramp)}));
}

// ---- resources ----

HRESULT TraceDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                   D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
  TraceConfig& config = context_->config;
  // The null test comes first, so a call without an output pointer skips the format and size
  // checks.
  HRESULT hr = texture != nullptr ? CheckTextureCreation(Caps(), width, height, usage, format, pool)
                                  : D3DERR_INVALIDCALL;
  // Configured failures apply only to a request that is otherwise valid, so an invalid one keeps
  // its own error code.
  if (SUCCEEDED(hr) &&
      (config.failTextureFormats.count(format) != 0 || config.texturesBeforeFailure == 0)) {
    hr = config.textureError;
  }
  TraceCall call{"CreateTexture", {width, height, levels, usage, format, pool}, {}, 0};
  // Decided before anything is created, so a failure forced by failWhen makes no object and uses
  // up none of the allowed successes.
  hr = context_->Decide(call, hr);
  if (SUCCEEDED(hr)) {
    // Starting from 2, two creations succeed and lower it to 1 and 0, and the third fails. It then
    // stays at 0 and keeps failing, while a negative value is never touched and sets no limit.
    if (config.texturesBeforeFailure > 0) --config.texturesBeforeFailure;
    auto* created = new TraceTexture(context_, this, width, height, levels, usage, format, pool);
    // The new id becomes the last argument, here the seventh, which is why Record waits until
    // after the creation. A failed call logs just the six inputs.
    call.args.push_back(created->TraceId());
    *texture = created;
  } else if (texture != nullptr) {
    *texture = nullptr;
  }
  context_->Record(std::move(call));
  return hr;
}

// Follows the same path as CreateTexture: check, configured failure, decide, create, append the
// id, record. On failure the caller's pointer is set to null.
HRESULT TraceDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                        IDirect3DVertexBuffer8** buffer) {
  HRESULT hr = buffer != nullptr ? CheckVertexBufferCreation(length, fvf) : D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr) && context_->config.failVertexBuffers) {
    hr = D3DERR_OUTOFVIDEOMEMORY;
  }
  TraceCall call{"CreateVertexBuffer", {length, usage, fvf, pool}, {}, 0};
  hr = context_->Decide(call, hr);
  if (SUCCEEDED(hr)) {
    // Stores the usage, pool, length and vertex format as requested.
    D3DVERTEXBUFFER_DESC desc{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
    auto* created = new TraceVertexBuffer(context_, this, desc);
    call.args.push_back(created->TraceId());
    *buffer = created;
  } else if (buffer != nullptr) {
    *buffer = nullptr;
  }
  context_->Record(std::move(call));
  return hr;
}

HRESULT TraceDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DIndexBuffer8** buffer) {
  // The caps are read live, so raising an adapter's limits in the configuration affects the next
  // creation.
  HRESULT hr =
      buffer != nullptr ? CheckIndexBufferCreation(Caps(), length, format) : D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr) && context_->config.failIndexBuffers) {
    hr = D3DERR_OUTOFVIDEOMEMORY;
  }
  TraceCall call{"CreateIndexBuffer", {length, usage, format, pool}, {}, 0};
  hr = context_->Decide(call, hr);
  if (SUCCEEDED(hr)) {
    D3DINDEXBUFFER_DESC desc{format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
    auto* created = new TraceIndexBuffer(context_, this, desc);
    call.args.push_back(created->TraceId());
    *buffer = created;
  } else if (buffer != nullptr) {
    *buffer = nullptr;
  }
  context_->Record(std::move(call));
  return hr;
}

HRESULT TraceDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                               D3DMULTISAMPLE_TYPE multiSample,
                                               IDirect3DSurface8** surface) {
  HRESULT hr = surface != nullptr ? CheckDepthStencilCreation(Caps(), width, height, format)
                                  : D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr) && context_->config.failDepthStencilSurfaces) {
    hr = D3DERR_OUTOFVIDEOMEMORY;
  }
  TraceCall call{"CreateDepthStencilSurface", {width, height, format, multiSample}, {}, 0};
  hr = context_->Decide(call, hr);
  if (SUCCEEDED(hr)) {
    const D3DSURFACE_DESC desc = DepthStencilSurfaceDesc(format, width, height, multiSample);
    // The new surface starts with one reference, the caller's; the device takes its own only when
    // SetRenderTarget binds it.
    auto* created = new TraceSurface(context_, this, TraceSurfaceKind::kDepthStencil, desc);
    call.args.push_back(created->TraceId());
    *surface = created;
  } else if (surface != nullptr) {
    *surface = nullptr;
  }
  context_->Record(std::move(call));
  return hr;
}

// ---- render targets ----

HRESULT TraceDevice::SetRenderTarget(IDirect3DSurface8* renderTarget,
                                     IDirect3DSurface8* depthStencil) {
  // A surface from another implementation casts to null. Both the raw pointer and the description
  // are passed on, so the check can tell such a surface from an omitted one.
  auto* rt = dynamic_cast<TraceSurface*>(renderTarget);
  auto* ds = dynamic_cast<TraceSurface*>(depthStencil);
  HRESULT hr = CheckRenderTargets(renderTarget, rt != nullptr ? &rt->Desc() : nullptr, depthStencil,
                                  ds != nullptr ? &ds->Desc() : nullptr, renderTarget_->Desc());
  hr = context_->Finish("SetRenderTarget", {IdOf(renderTarget), IdOf(depthStencil)}, hr);
  if (SUCCEEDED(hr)) {
    // A null render target keeps the current one, so renderTarget_ is never null once the
    // constructor has run, and other methods use it untested. A null depth surface, by contrast,
    // unbinds the depth buffer.
    if (rt != nullptr) {
      // Hold before Drop: if the same surface is passed again, dropping first could free it.
      rt->Hold();
      if (renderTarget_ != nullptr) renderTarget_->Drop();
      renderTarget_ = rt;
    }
    if (ds != nullptr) ds->Hold();
    if (depthStencil_ != nullptr) depthStencil_->Drop();
    depthStencil_ = ds;
    // Runs on every accepted call, even one that changes just the depth buffer, and uses the size
    // of the target now bound.
    core_.CoverTarget(renderTarget_->Desc().Width, renderTarget_->Desc().Height);
  }
  return hr;
}

HRESULT TraceDevice::GetRenderTarget(IDirect3DSurface8** renderTarget) {
  TraceCall call{"GetRenderTarget", {}, {}, 0};
  // Decide and Record are split so that the id of the returned surface can be added in between.
  const HRESULT hr = context_->Decide(call, renderTarget ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    renderTarget_->Hold();
    *renderTarget = renderTarget_;
    call.args.push_back(renderTarget_->TraceId());
  }
  context_->Record(std::move(call));
  return hr;
}

HRESULT TraceDevice::GetDepthStencilSurface(IDirect3DSurface8** depthStencil) {
  TraceCall call{"GetDepthStencilSurface", {}, {}, 0};
  HRESULT hr = depthStencil ? D3D_OK : D3DERR_INVALIDCALL;
  // Having no depth buffer bound is an error of its own. Since Decide can only turn a success into
  // a failure, success below also proves that depthStencil_ is not null.
  if (SUCCEEDED(hr) && depthStencil_ == nullptr) hr = D3DERR_NOTFOUND;
  hr = context_->Decide(call, hr);
  if (SUCCEEDED(hr)) {
    depthStencil_->Hold();
    *depthStencil = depthStencil_;
    call.args.push_back(depthStencil_->TraceId());
  } else if (depthStencil != nullptr) {
    *depthStencil = nullptr;
  }
  context_->Record(std::move(call));
  return hr;
}

// ---- frame ----

HRESULT TraceDevice::BeginScene() { return core_.BeginScene(Logged(*context_, "BeginScene", {})); }

HRESULT TraceDevice::EndScene() { return core_.EndScene(Logged(*context_, "EndScene", {})); }

HRESULT TraceDevice::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                           float z, DWORD stencil) {
  // The check is told whether a depth buffer is bound, since clearing depth or stencil depends on
  // one.
  const HRESULT hr = CheckClear(rectCount, rects, flags, z, depthStencil_ != nullptr);
  // The depth value is logged twice, through FloatAsState among the integer arguments and as a
  // plain float in the data. No pixels exist, so the verdict and the entry are the whole effect.
  return context_->Finish("Clear", {rectCount, flags, color, FloatAsState(z), stencil}, hr, {z});
}

// ---- fixed-function state ----

HRESULT TraceDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  return core_.SetTransform(state, matrix,
                            Logged(*context_, "SetTransform", {state},
                                   matrix ? MatrixData(*matrix) : std::vector<float>{}));
}

// Reads the state without logging, so a test can inspect it and leave the call sequence unchanged.
D3DMATRIX TraceDevice::Transform(D3DTRANSFORMSTATETYPE state) const {
  return core_.Transform(state);
}

HRESULT TraceDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  return core_.GetTransform(state, matrix, Logged(*context_, "GetTransform", {state}));
}

// The viewport is passed on together with the description of the target bound now. A null viewport
// logs neither arguments nor data.
HRESULT TraceDevice::SetViewport(const D3DVIEWPORT8* v) {
  return core_.SetViewport(
      v, renderTarget_->Desc(),
      Logged(*context_, "SetViewport",
             v ? std::initializer_list<std::uint64_t>{v->X, v->Y, v->Width, v->Height}
               : std::initializer_list<std::uint64_t>{},
             v ? std::vector<float>{v->MinZ, v->MaxZ} : std::vector<float>{}));
}

HRESULT TraceDevice::GetViewport(D3DVIEWPORT8* viewport) {
  return core_.GetViewport(viewport, Logged(*context_, "GetViewport", {}));
}

HRESULT TraceDevice::SetMaterial(const D3DMATERIAL8* material) {
  // Seventeen floats: diffuse at 0, ambient at 4, specular at 8, emissive at 12 and power at 16. A
  // null material logs none.
  std::vector<float> data;
  if (material != nullptr) {
    AppendColor(data, material->Diffuse);
    AppendColor(data, material->Ambient);
    AppendColor(data, material->Specular);
    AppendColor(data, material->Emissive);
    data.push_back(material->Power);
  }
  return core_.SetMaterial(material, Logged(*context_, "SetMaterial", {}, std::move(data)));
}

HRESULT TraceDevice::GetMaterial(D3DMATERIAL8* material) {
  return core_.GetMaterial(material, Logged(*context_, "GetMaterial", {}));
}

HRESULT TraceDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
  // Twenty-five floats, with specular before ambient, the reverse of SetMaterial. Position starts
  // at 12, direction at 15, range is 18, falloff 19, the attenuations 20 to 22, theta 23 and phi
  // 24.
  std::vector<float> data;
  if (light != nullptr) {
    AppendColor(data, light->Diffuse);
    AppendColor(data, light->Specular);
    AppendColor(data, light->Ambient);
    data.insert(data.end(), {light->Position.x, light->Position.y, light->Position.z,
                             light->Direction.x, light->Direction.y, light->Direction.z,
                             light->Range, light->Falloff, light->Attenuation0, light->Attenuation1,
                             light->Attenuation2, light->Theta, light->Phi});
  }
  return core_.SetLight(
      index, light,
      Logged(*context_, "SetLight", {index, light ? static_cast<DWORD>(light->Type) : 0u},
             std::move(data)));
}

D3DLIGHT8 TraceDevice::Light(DWORD index) const { return core_.Light(index); }

HRESULT TraceDevice::GetLight(DWORD index, D3DLIGHT8* light) {
  return core_.GetLight(index, light, Logged(*context_, "GetLight", {index}));
}

HRESULT TraceDevice::LightEnable(DWORD index, BOOL enable) {
  // Any non-zero BOOL is logged as 1, so entries compare equal whatever value the caller used for
  // true.
  return core_.LightEnable(
      Caps(), index, enable,
      Logged(*context_, "LightEnable", {index, static_cast<std::uint64_t>(enable != 0)}));
}

bool TraceDevice::LightEnabled(DWORD index) const { return core_.LightIsOn(index); }

HRESULT TraceDevice::GetLightEnable(DWORD index, BOOL* enable) {
  return core_.GetLightEnable(index, enable, Logged(*context_, "GetLightEnable", {index}));
}

HRESULT TraceDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  return core_.SetRenderState(state, value, Logged(*context_, "SetRenderState", {state, value}));
}

HRESULT TraceDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  return core_.GetRenderState(state, value, Logged(*context_, "GetRenderState", {state}));
}

HRESULT TraceDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  auto* traced = dynamic_cast<TraceTexture*>(texture);
  // IdOf gives 0 for null and for a foreign texture alike, so the check gets both pointers to tell
  // them apart. It must also refuse stages past the array, because the stage indexes textures_
  // below.
  const HRESULT hr = context_->Finish("SetTexture", {stage, IdOf(texture)},
                                      CheckTextureStage(stage, texture, traced));
  if (SUCCEEDED(hr)) {
    // The same hold-then-drop order as Rebind, written out because the slots have the interface
    // type, which has no Hold or Drop.
    if (traced != nullptr) traced->Hold();
    if (textures_[stage] != nullptr) static_cast<TraceTexture*>(textures_[stage])->Drop();
    textures_[stage] = traced;
  }
  return hr;
}

// The pointer is borrowed: no reference is added, unlike GetTexture. A stage out of range gives
// null.
IDirect3DBaseTexture8* TraceDevice::BoundTexture(DWORD stage) const {
  return stage < kMaxTextureStages ? textures_[stage] : nullptr;
}

HRESULT TraceDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  const bool valid = texture != nullptr && stage < kMaxTextureStages;
  const HRESULT hr = context_->Finish("GetTexture", {stage}, valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    *texture = textures_[stage];
    // An empty stage is a success that returns null, with nothing to hold.
    if (*texture != nullptr) static_cast<TraceTexture*>(*texture)->Hold();
  }
  return hr;
}

HRESULT TraceDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  return core_.SetTextureStageState(
      stage, type, value, Logged(*context_, "SetTextureStageState", {stage, type, value}));
}

HRESULT TraceDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                          DWORD* value) {
  return core_.GetTextureStageState(stage, type, value,
                                    Logged(*context_, "GetTextureStageState", {stage, type}));
}

// ---- geometry ----

HRESULT TraceDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  auto* traced = dynamic_cast<TraceVertexBuffer*>(buffer);
  HRESULT hr = CheckStreamSource(Caps(), stream, buffer, traced, stride);
  if (stream >= std::size(streams_)) hr = D3DERR_INVALIDCALL;  // caps configured past the slots
  hr = context_->Finish("SetStreamSource", {stream, traced ? traced->TraceId() : 0, stride}, hr);
  if (SUCCEEDED(hr)) {
    // Buffer and stride change together, because the draw checks use the stride to measure the
    // buffer.
    Rebind(streams_[stream], traced);
    strides_[stream] = stride;
  }
  return hr;
}

TraceVertexBuffer* TraceDevice::StreamBuffer(UINT stream) const {
  return stream < std::size(streams_) ? streams_[stream] : nullptr;
}

UINT TraceDevice::StreamStride(UINT stream) const {
  return stream < std::size(strides_) ? strides_[stream] : 0;
}

HRESULT TraceDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  auto* traced = dynamic_cast<TraceIndexBuffer*>(buffer);
  const HRESULT hr =
      context_->Finish("SetIndices", {traced ? traced->TraceId() : 0, baseVertexIndex},
                       CheckIndices(buffer, traced));
  if (SUCCEEDED(hr)) {
    Rebind(indices_, traced);
    // Kept with the index buffer and added to each index when DrawIndexedPrimitive checks its
    // vertices.
    baseVertexIndex_ = baseVertexIndex;
  }
  return hr;
}

// Call it right after the draw is logged and before anything else is, because it takes the newest
// entry as its own: with 5 entries in the log, callIndex is 4. State is copied, so later calls do
// not alter a recorded draw.
void TraceDevice::RecordDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed) {
  TraceDraw draw;
  draw.callIndex = context_->log.Size() - 1;
  draw.type = type;
  draw.primitiveCount = primitiveCount;
  draw.indexed = indexed;
  draw.vertexShader = core_.VertexShader();
  draw.stream0 = streams_[0] ? streams_[0]->TraceId() : 0;
  draw.stride0 = strides_[0];
  // Whatever index buffer is bound is noted, even for a draw that does not use it; the indexed
  // flag tells which.
  draw.indices = indices_ ? indices_->TraceId() : 0;
  draw.textures[0] = IdOf(textures_[0]);
  draw.textures[1] = IdOf(textures_[1]);
  draw.renderTarget = renderTarget_->TraceId();
  // The size of the destination sets how much is copied, so the arrays in core_ must be at least
  // as large.
  std::memcpy(draw.renderStates, core_.RenderStates(), sizeof draw.renderStates);
  // Texture stages 0 and 1 are the ones recorded, matching the two texture ids above.
  for (DWORD stage = 0; stage < 2; ++stage) {
    std::memcpy(draw.stageStates[stage], core_.StageStates(stage), sizeof draw.stageStates[stage]);
  }
  draws_.push_back(draw);
}

HRESULT TraceDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  UINT vertices = 0;
  // CheckDraw also fills in how many vertices the draw reads; a strip of 4 triangles reads 6.
  HRESULT hr = core_.CheckDraw(type, primitiveCount, vertices);
  const TraceVertexBuffer* vb = streams_[0];
  if (SUCCEEDED(hr)) {
    // Every vertex read must lie inside the bound buffer.
    if (vb == nullptr || vb->IsLocked() ||
        !VerticesInside(startVertex, vertices, strides_[0], vb->Bytes().size())) {
      hr = D3DERR_INVALIDCALL;
    }
  }
  hr = context_->Finish("DrawPrimitive", {static_cast<DWORD>(type), startVertex, primitiveCount},
                        hr);
  // A refused draw appears in the log but not in draws_.
  if (SUCCEEDED(hr)) RecordDraw(type, primitiveCount, false);
  return hr;
}

HRESULT TraceDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                          UINT startIndex, UINT primitiveCount) {
  UINT indexCount = 0;
  HRESULT hr = core_.CheckDraw(type, primitiveCount, indexCount);
  const TraceVertexBuffer* vb = streams_[0];
  if (SUCCEEDED(hr)) {
    // The null tests come first because the later terms dereference those pointers, and a zero
    // stride must be refused before the division below. The 2 is the byte size of one 16-bit
    // index.
    if (vb == nullptr || vb->IsLocked() || strides_[0] == 0 || indices_ == nullptr ||
        indices_->IsLocked() || indices_->Desc().Format != D3DFMT_INDEX16 ||
        !VerticesInside(startIndex, indexCount, 2, indices_->Bytes().size())) {
      hr = D3DERR_INVALIDCALL;
    }
  }
  if (SUCCEEDED(hr)) {
    // Each index read must name a vertex inside [minIndex, minIndex + vertexCount) and inside
    // the vertex buffer.
    const std::uint64_t bufferVertices = vb->Bytes().size() / strides_[0];
    // Stops at the first bad index. The range check above has already shown that all indexCount
    // entries lie inside the index buffer.
    for (UINT i = 0; i < indexCount && SUCCEEDED(hr); ++i) {
      const std::uint64_t index = indices_->Index(startIndex + i);
      // Added in 64 bits so that a large base cannot wrap round to a low vertex. The range from
      // minIndex applies before the base: with base 100, minIndex 0 and vertexCount 4, index 3 is
      // accepted if the buffer holds at least 104 vertices.
      const std::uint64_t vertex = index + baseVertexIndex_;
      if (index < minIndex || index >= static_cast<std::uint64_t>(minIndex) + vertexCount ||
          vertex >= bufferVertices) {
        hr = D3DERR_INVALIDCALL;
      }
    }
  }
  hr = context_->Finish(
      "DrawIndexedPrimitive",
      {static_cast<DWORD>(type), minIndex, vertexCount, startIndex, primitiveCount}, hr);
  if (SUCCEEDED(hr)) RecordDraw(type, primitiveCount, true);
  return hr;
}

HRESULT TraceDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                     const void* vertexData, UINT stride) {
  UINT vertices = 0;
  HRESULT hr = core_.CheckDraw(type, primitiveCount, vertices);
  // Only the pointer and the stride are tested; the vertices themselves are neither read nor kept.
  if (SUCCEEDED(hr) && (vertexData == nullptr || stride == 0)) hr = D3DERR_INVALIDCALL;
  hr = context_->Finish("DrawPrimitiveUP",
                        {static_cast<DWORD>(type), primitiveCount, Given(vertexData), stride}, hr);
  if (SUCCEEDED(hr)) {
    // As documented, a user-pointer draw leaves stream 0 unbound afterwards.
    Rebind(streams_[0], static_cast<TraceVertexBuffer*>(nullptr));
    strides_[0] = 0;
    // Recorded after the unbinding, so the snapshot shows stream 0 with id 0 and stride 0.
    RecordDraw(type, primitiveCount, false);
  }
  return hr;
}

// ---- vertex shaders ----

HRESULT TraceDevice::CreateVertexShader(const DWORD* declaration, const DWORD* function,
                                        DWORD* handle, DWORD usage) {
  VertexShaderTokens tokens;
  HRESULT hr =
      handle != nullptr ? ReadVertexShader(declaration, function, tokens) : D3DERR_INVALIDCALL;
  // A null function means a declaration without a program, so there is nothing to decode.
  if (SUCCEEDED(hr) && function != nullptr) {
    auto program = std::make_unique<Vs11Program>();  // large: kept off the stack
    // Decoded purely as a test that the program is valid; the result is thrown away and the raw
    // tokens are stored instead.
    if (FAILED(Vs11Decode(function, tokens.functionLength, *program))) hr = D3DERR_INVALIDCALL;
  }
  // Comes after the checks, so a malformed shader still reports D3DERR_INVALIDCALL.
  if (SUCCEEDED(hr) && context_->config.failVertexShaders) hr = D3DERR_OUTOFVIDEOMEMORY;
  TraceCall call{"CreateVertexShader",
                 {Given(declaration), Given(function), tokens.declaration.tokenCount,
                  tokens.functionLength, usage},
                 {},
                 0};
  hr = context_->Decide(call, hr);
  if (SUCCEEDED(hr)) {
    // Taken only once the call has succeeded, so failed creations use up no handles.
    const DWORD newHandle = core_.NewVertexShaderHandle();
    TraceVertexShader& shader = shaders_[newHandle];
    // Both token arrays are copied, so the caller may free its own after the call. A shader
    // without a program keeps an empty function.
    shader.declaration.assign(declaration, declaration + tokens.declaration.tokenCount);
    if (function != nullptr) shader.function.assign(function, function + tokens.functionLength);
    shader.usage = usage;
    *handle = newHandle;
    call.args.push_back(newHandle);
  }
  context_->Record(std::move(call));
  return hr;
}

// The result is borrowed from shaders_ and must not be used after DeleteVertexShader erases the
// handle. An unknown handle gives null.
const TraceVertexShader* TraceDevice::Shader(DWORD handle) const {
  auto it = shaders_.find(handle);
  return it != shaders_.end() ? &it->second : nullptr;
}

HRESULT TraceDevice::SetVertexShader(DWORD handleOrFvf) {
  return core_.SetVertexShader(handleOrFvf, Logged(*context_, "SetVertexShader", {handleOrFvf}));
}

HRESULT TraceDevice::GetVertexShader(DWORD* handleOrFvf) {
  return core_.GetVertexShader(handleOrFvf, Logged(*context_, "GetVertexShader", {}));
}

HRESULT TraceDevice::DeleteVertexShader(DWORD handle) {
  const HRESULT hr =
      core_.DeleteVertexShader(handle, Logged(*context_, "DeleteVertexShader", {handle}));
  // The stored tokens go only when the deletion succeeded, so a refused one leaves Shader(handle)
  // working.
  if (SUCCEEDED(hr)) shaders_.erase(handle);
  return hr;
}

HRESULT TraceDevice::SetVertexShaderConstant(DWORD firstRegister, const void* data,
                                             DWORD registerCount) {
  // The values are logged only from a call whose registers the device could hold.
  std::vector<float> values;
  // The sum is made in 64 bits: in 32 bits, first register 0xFFFFFFFF with a count of 2 would wrap
  // to 1 and pass. A call outside the range still goes to core_ and the log, but without values.
  if (data != nullptr &&
      static_cast<std::uint64_t>(firstRegister) + registerCount <= kTraceConstantRegisters) {
    const auto* floats = static_cast<const float*>(data);
    // Four floats per register, so 3 registers log 12 values.
    values.assign(floats, floats + 4 * registerCount);
  }
  return core_.SetVertexShaderConstant(Caps(), firstRegister, data, registerCount,
                                       Logged(*context_, "SetVertexShaderConstant",
                                              {firstRegister, registerCount}, std::move(values)));
}

HRESULT TraceDevice::GetVertexShaderConstant(DWORD firstRegister, void* data, DWORD registerCount) {
  return core_.GetVertexShaderConstant(
      Caps(), firstRegister, data, registerCount,
      Logged(*context_, "GetVertexShaderConstant", {firstRegister, registerCount}));
}

std::array<float, 4> TraceDevice::Constant(DWORD reg) const {
  // A register out of range reads as four zeros instead of reaching past the constants in core_.
  if (reg >= kTraceConstantRegisters) return {};
  const float* c = core_.Constant(reg);
  return {c[0], c[1], c[2], c[3]};
}
