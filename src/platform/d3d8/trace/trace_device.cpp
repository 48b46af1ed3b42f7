/*
 * Acts as a Direct3D 8 device that draws nothing: it checks arguments, keeps the resulting state
 * in memory and logs the calls it receives. An interface method first works out its own result,
 * then passes it through the shared context, by Finish or by Decide and Record, where a test hook
 * may turn success into failure. Device state changes only when the final result succeeds.
 * Successful draws also store a snapshot of the bound state. Accessors such as Transform, Light
 * and Constant read the same state without logging. References the device takes use Hold and Drop,
 * so they stay out of the log.
 */
#include "platform/d3d8/trace/trace_device.h"

#include <cstring>

#include "platform/d3d8/device_state_defaults.h"
#include "platform/d3d8/primitive_counts.h"
#include "platform/d3d8/trace/trace_direct3d.h"
#include "platform/d3d8/vertex_shader_tokens.h"
#include "platform/d3dx8/vs11_program.h"

namespace {

// Pointers and window handles are logged as 1 or 0, since their addresses would differ from run to
// run and make logs impossible to compare.
std::uint64_t Given(const void* p) { return p != nullptr ? 1 : 0; }

// Copies the 16 floats in storage order: m[0][0] to m[0][3] first, then the next row. It relies on
// the 4 x 4 array being contiguous.
std::vector<float> MatrixData(const D3DMATRIX& m) {
  return std::vector<float>(&m.m[0][0], &m.m[0][0] + 16);
}

// Adds four floats in the order r, g, b, a. The order is part of the logged data for materials and
// lights, so changing it changes what log readers see.
void AppendColor(std::vector<float>& out, const D3DCOLORVALUE& c) {
  out.insert(out.end(), {c.r, c.g, c.b, c.a});
}

// Of the world matrices only D3DTS_WORLD, the first one, is accepted. The further matrices used
// for vertex blending are refused by SetTransform and GetTransform.
bool KnownTransform(DWORD state) {
  return state == D3DTS_VIEW || state == D3DTS_PROJECTION || state == D3DTS_WORLD ||
         (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7);
}

}  // namespace

// Builds the device in dependency order: the two implicit surfaces first, then their sizes from
// the parameters, then the default state that binds them as targets.
TraceDevice::TraceDevice(std::shared_ptr<TraceContext> context, TraceDirect3D* d3d, UINT adapter,
                         HWND focusWindow, DWORD behaviour,
                         const D3DPRESENT_PARAMETERS& parameters)
    : TraceRefCounted(std::move(context), "Device"),
      d3d_(d3d),
      adapter_(adapter),
      focusWindow_(focusWindow),
      behaviour_(behaviour) {
  // Keeps the parent object alive as long as the device, because GetDeviceCaps and CreateTexture
  // read the adapter through it. The destructor gives this reference back.
  d3d_->Hold();
  // The ramp is set here and not in ResetStates, so a ramp set by the caller survives a Reset.
  gamma_ = IdentityGammaRamp();
  // Only type and usage are filled in at this point. Size, format and multisampling come from
  // Resize in ApplyParameters, which therefore needs both surfaces to exist already.
  D3DSURFACE_DESC desc{};
  desc.Type = D3DRTYPE_SURFACE;
  desc.Usage = D3DUSAGE_RENDERTARGET;
  // The reference a new surface starts with belongs to the device. Binding it as a target adds a
  // second one, so the destructor drops both separately.
  backBuffer_ = new TraceSurface(context_, this, TraceSurfaceKind::kBackBuffer, desc);
  desc.Usage = D3DUSAGE_DEPTHSTENCIL;
  autoDepth_ = new TraceSurface(context_, this, TraceSurfaceKind::kAutoDepth, desc);
  ApplyParameters(parameters);
  ResetStates();
  context_->lastDevice = this;
}

// Drops the bindings before the implicit surfaces, and the parent object last, as that Drop may
// free it.
TraceDevice::~TraceDevice() {
  ReleaseBindings();
  if (renderTarget_ != nullptr) renderTarget_->Drop();
  if (depthStencil_ != nullptr) depthStencil_->Drop();
  backBuffer_->Drop();
  autoDepth_->Drop();
  // A newer device may have taken this slot since, and its pointer must not be cleared by the end
  // of an older one.
  if (context_->lastDevice == this) context_->lastDevice = nullptr;
  d3d_->Drop();
}

// Resizes the existing surfaces instead of replacing them, so pointers a caller got from
// GetBackBuffer stay the same objects across a Reset. The depth surface is sized even when no
// automatic depth buffer is asked for; ResetStates decides whether it gets bound.
void TraceDevice::ApplyParameters(const D3DPRESENT_PARAMETERS& p) {
  parameters_ = p;
  backBuffer_->Resize(p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat,
                      p.MultiSampleType);
  autoDepth_->Resize(p.BackBufferWidth, p.BackBufferHeight, p.AutoDepthStencilFormat,
                     p.MultiSampleType);
}

// Drops the references on textures, vertex buffers and indices and nulls each slot, so a second
// call finds nothing left to drop. Render target and depth buffer are not touched here; strides
// and the base vertex index are cleared by ResetStates.
void TraceDevice::ReleaseBindings() {
  for (IDirect3DBaseTexture8*& t : textures_) {
    // The cast needs no check because SetTexture stores only TraceTexture objects in these slots.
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
  // Must run after ApplyParameters, since the depth default, the depth binding and the viewport
  // below are read from parameters_. Vertex shaders are not part of this: their handles stay valid
  // after a Reset, though none is selected any more.
  ReleaseBindings();
  FillDefaultRenderStates(renderStates_, parameters_.EnableAutoDepthStencil != FALSE);
  FillDefaultTextureStageStates(stageStates_);
  // An empty map means identity everywhere, because Transform returns the identity matrix for a
  // state that has no entry.
  transforms_.clear();
  material_ = D3DMATERIAL8{};
  lights_.clear();
  lightEnabled_.clear();
  std::memset(strides_, 0, sizeof strides_);
  baseVertexIndex_ = 0;
  // Zero means that neither a vertex format nor a shader is chosen. CheckDraw refuses draws until
  // SetVertexShader succeeds.
  vertexShader_ = 0;
  std::memset(constants_, 0, sizeof constants_);
  // Rebind holds the incoming surface before dropping the old one, so it does not matter if the
  // back buffer is the current target already. From here on renderTarget_ is never null, which
  // SetViewport and RecordDraw depend on.
  Rebind(renderTarget_, backBuffer_);
  // Without an automatic depth buffer the device has no depth target. GetDepthStencilSurface then
  // answers D3DERR_NOTFOUND, and clearing depth or stencil fails.
  Rebind(depthStencil_, parameters_.EnableAutoDepthStencil ? autoDepth_ : static_cast<TraceSurface*>(nullptr));
  viewport_ = D3DVIEWPORT8{0, 0, parameters_.BackBufferWidth, parameters_.BackBufferHeight, 0.0f,
                           1.0f};
  inScene_ = false;
}

// Turns a texture pointer into its log id. Null and an object of a foreign class both give 0; real
// ids start at 1, so 0 cannot be mistaken for one.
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
  // The cooperative state itself is the result. While it is a failure code the failWhen hook is
  // not consulted, because Decide asks it only about calls that would succeed.
  return context_->Finish("TestCooperativeLevel", {}, cooperative_);
}

HRESULT TraceDevice::GetDirect3D(IDirect3D8** d3d) {
  // A hook can only turn success into failure, never the reverse. A successful hr therefore proves
  // that the pointer checked here is not null, and the methods below dereference their arguments
  // on that ground.
  const HRESULT hr = context_->Finish("GetDirect3D", {}, d3d ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    // The caller owns the reference taken here. Taking it with Hold keeps an AddRef the caller
    // never made out of the log, while the caller's later Release is logged.
    d3d_->Hold();
    *d3d = d3d_;
  }
  return hr;
}

HRESULT TraceDevice::GetDeviceCaps(D3DCAPS8* caps) {
  const TraceAdapter* adapter = d3d_->Adapter(adapter_);
  // The name is qualified because the IDirect3D8 interface has a GetDeviceCaps of its own.
  const HRESULT hr = context_->Finish("Device::GetDeviceCaps", {},
                                      caps && adapter ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) *caps = adapter->caps;
  return hr;
}

HRESULT TraceDevice::GetDisplayMode(D3DDISPLAYMODE* mode) {
  const HRESULT hr =
      context_->Finish("GetDisplayMode", {}, mode ? D3D_OK : D3DERR_INVALIDCALL);
  // The mode is built from the current presentation parameters, not from the adapter's desktop
  // mode, so after a Reset to 800 x 600 it reports 800 x 600.
  if (SUCCEEDED(hr)) {
    *mode = D3DDISPLAYMODE{parameters_.BackBufferWidth, parameters_.BackBufferHeight,
                           parameters_.FullScreen_RefreshRateInHz, parameters_.BackBufferFormat};
  }
  return hr;
}

// Applies new parameters and returns the device to its default state. A failed Reset leaves
// parameters, bindings and cooperative state as they were.
HRESULT TraceDevice::Reset(D3DPRESENT_PARAMETERS* p) {
  HRESULT hr = p == nullptr ? D3DERR_INVALIDCALL : D3D_OK;
  // Only D3DERR_DEVICELOST blocks a Reset. Any other state, such as D3DERR_DEVICENOTRESET, lets it
  // go ahead, and success then sets the state to D3D_OK.
  if (SUCCEEDED(hr) && cooperative_ == D3DERR_DEVICELOST) hr = D3DERR_DEVICELOST;
  // The argument list stays empty for a null pointer, so its length depends on the input. That is
  // why the call is built by hand and goes through Decide and Record: Finish takes a fixed
  // initializer list.
  std::vector<std::uint64_t> args;
  if (p != nullptr) {
    args = {p->BackBufferWidth, p->BackBufferHeight, p->BackBufferFormat, p->MultiSampleType,
            p->AutoDepthStencilFormat, static_cast<std::uint64_t>(p->Windowed)};
  }
  TraceCall call{"Reset", args, {}, 0};
  hr = context_->Decide(call, hr);
  context_->Record(std::move(call));
  if (SUCCEEDED(hr)) {
    cooperative_ = D3D_OK;
    // The parameters go first because ResetStates takes the viewport size and the depth binding
    // from them.
    ApplyParameters(*p);
    ResetStates();
    ++resets_;
  }
  return hr;
}

HRESULT TraceDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND override,
                             const void* dirtyRegion) {
  // Presenting between BeginScene and EndScene is refused, and this error wins over a lost device.
  // Outside a scene any cooperative state other than D3D_OK is reported as D3DERR_DEVICELOST, even
  // one that a Reset could already end.
  HRESULT hr = inScene_ ? D3DERR_INVALIDCALL : D3D_OK;
  if (SUCCEEDED(hr) && cooperative_ != D3D_OK) hr = D3DERR_DEVICELOST;
  hr = context_->Finish("Present",
                        {Given(sourceRect), Given(destRect), Given(override), Given(dirtyRegion)},
                        hr);
  if (SUCCEEDED(hr)) ++presents_;
  return hr;
}

HRESULT TraceDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                                   IDirect3DSurface8** backBuffer) {
  // There is a single back buffer, so only index 0 is valid, whatever count the presentation
  // parameters ask for.
  const bool valid = backBuffer != nullptr && index == 0 && type == D3DBACKBUFFER_TYPE_MONO;
  const HRESULT hr = context_->Finish("GetBackBuffer", {index, static_cast<DWORD>(type)},
                                      valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    backBuffer_->Hold();
    *backBuffer = backBuffer_;
  }
  return hr;
}

// The interface method returns nothing, so a rejected ramp shows only as the result stored in the
// log. The stored ramp and flags then keep their old values.
void TraceDevice::SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) {
  std::vector<float> data;
  if (ramp != nullptr) {
    // Three channels of 256 entries each make 768 values, logged as all red, then all green, then
    // all blue.
    data.reserve(768);
    for (WORD v : ramp->red) data.push_back(v);
    for (WORD v : ramp->green) data.push_back(v);
    for (WORD v : ramp->blue) data.push_back(v);
  }
  const HRESULT hr = context_->Finish("SetGammaRamp", {flags, Given(ramp)},
                                      ramp ? D3D_OK : D3DERR_INVALIDCALL, std::move(data));
  if (SUCCEEDED(hr)) {
    gamma_ = *ramp;
    gammaFlags_ = flags;
  }
}

void TraceDevice::GetGammaRamp(D3DGAMMARAMP* ramp) {
  const HRESULT hr =
      context_->Finish("GetGammaRamp", {Given(ramp)}, ramp ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) *ramp = gamma_;
}

// ---- resources ----

HRESULT TraceDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                   D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
  TraceConfig& config = context_->config;
  const TraceAdapter* adapter = d3d_->Adapter(adapter_);
  // A limit of 0, from an adapter that is not found or caps that leave it at zero, switches the
  // size check off.
  const DWORD maxSize = adapter ? adapter->caps.MaxTextureWidth : 0;
  HRESULT hr = D3D_OK;
  // Argument errors are decided before the configured failures, so an invalid call gives
  // D3DERR_INVALIDCALL even while textures are set to fail. Depth formats are refused here, and
  // render-target textures must be in the default pool.
  if (texture == nullptr || width == 0 || height == 0 || FormatBitsPerPixel(format) == 0 ||
      IsDepthFormat(format) || (maxSize != 0 && (width > maxSize || height > maxSize)) ||
      ((usage & D3DUSAGE_RENDERTARGET) != 0 && pool != D3DPOOL_DEFAULT)) {
    hr = D3DERR_INVALIDCALL;
  } else if (config.failTextureFormats.count(format) != 0) {
    hr = config.textureError;
  } else if (config.texturesBeforeFailure == 0) {
    hr = config.textureError;
  }
  TraceCall call{"CreateTexture", {width, height, levels, usage, format, pool}, {}, 0};
  // Decided before the object exists: a hook that fails the call leaves no texture behind, and the
  // hook sees only the six arguments of the caller.
  hr = context_->Decide(call, hr);
  if (SUCCEEDED(hr)) {
    // Only successes count down, and -1 never changes. With a start value of 2, the first texture
    // takes it to 1, the second to 0, and from then on creations fail until a test sets it anew.
    if (config.texturesBeforeFailure > 0) --config.texturesBeforeFailure;
    auto* created = new TraceTexture(context_, this, width, height, levels, usage, format, pool);
    // The id of the new object is appended as a seventh argument, which ties later log entries to
    // this creation. A failed call has only six.
    call.args.push_back(created->TraceId());
    *texture = created;
  } else if (texture != nullptr) {
    *texture = nullptr;
  }
  context_->Record(std::move(call));
  return hr;
}

HRESULT TraceDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                        IDirect3DVertexBuffer8** buffer) {
  HRESULT hr = D3D_OK;
  if (buffer == nullptr || length == 0) {
    // A null result pointer and an empty buffer are refused alike. With a vertex format given, the
    // buffer must also hold at least one whole vertex: if a vertex takes 16 bytes, a length of 12
    // fails and 16 passes. A format of 0 skips that check.
    hr = D3DERR_INVALIDCALL;
  } else if (fvf != 0 && length < FvfVertexSize(fvf)) {
    hr = D3DERR_INVALIDCALL;
  } else if (context_->config.failVertexBuffers) {
    hr = D3DERR_OUTOFVIDEOMEMORY;
  }
  // The call is built by hand so that the new buffer's id can be added between the decision and
  // the log entry, as in CreateTexture.
  TraceCall call{"CreateVertexBuffer", {length, usage, fvf, pool}, {}, 0};
  hr = context_->Decide(call, hr);
  if (SUCCEEDED(hr)) {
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
  HRESULT hr = D3D_OK;
  // Both index sizes can be created, but DrawIndexedPrimitive accepts only 16-bit buffers.
  if (buffer == nullptr || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
    hr = D3DERR_INVALIDCALL;
  } else if (context_->config.failIndexBuffers) {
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
  HRESULT hr = D3D_OK;
  // Only depth formats pass, the mirror image of CreateTexture, which refuses them.
  if (surface == nullptr || width == 0 || height == 0 || !IsDepthFormat(format)) {
    hr = D3DERR_INVALIDCALL;
  } else if (context_->config.failDepthStencilSurfaces) {
    hr = D3DERR_OUTOFVIDEOMEMORY;
  }
  TraceCall call{"CreateDepthStencilSurface", {width, height, format, multiSample}, {}, 0};
  hr = context_->Decide(call, hr);
  if (SUCCEEDED(hr)) {
    // The byte size is computed from format and dimensions. Width and height are what
    // SetRenderTarget later compares with the render target.
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                         FormatLevelSize(format, width, height), multiSample, width, height};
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
  // A surface of a foreign class becomes null here although the caller's pointer is not, which is
  // how the checks below tell it from a real null.
  auto* rt = dynamic_cast<TraceSurface*>(renderTarget);
  auto* ds = dynamic_cast<TraceSurface*>(depthStencil);
  HRESULT hr = D3D_OK;
  // A null render target keeps the current one; a given one must be a render-target surface.
  if (renderTarget != nullptr && (rt == nullptr || (rt->Desc().Usage & D3DUSAGE_RENDERTARGET) == 0)) {
    hr = D3DERR_INVALIDCALL;
  }
  if (depthStencil != nullptr && (ds == nullptr || (ds->Desc().Usage & D3DUSAGE_DEPTHSTENCIL) == 0)) {
    hr = D3DERR_INVALIDCALL;
  }
  // The size check uses the target that will be in force after the call: the new one if given,
  // otherwise the current one. A 640 x 480 depth buffer thus fails beside an 800 x 600 target,
  // while a larger one passes.
  const TraceSurface* target = rt != nullptr ? rt : renderTarget_;
  if (SUCCEEDED(hr) && ds != nullptr &&
      (ds->Desc().Width < target->Desc().Width || ds->Desc().Height < target->Desc().Height)) {
    hr = D3DERR_INVALIDCALL;  // a depth buffer smaller than the target cannot serve it
  }
  hr = context_->Finish("SetRenderTarget", {IdOf(renderTarget), IdOf(depthStencil)}, hr);
  if (SUCCEEDED(hr)) {
    if (rt != nullptr) {
      // The new surface is held before the old one is dropped, so passing the current target again
      // cannot free it.
      rt->Hold();
      if (renderTarget_ != nullptr) renderTarget_->Drop();
      renderTarget_ = rt;
    }
    // Null means different things for the two arguments: a null depth buffer unbinds the current
    // one, while a null render target leaves the current one bound.
    if (ds != nullptr) ds->Hold();
    if (depthStencil_ != nullptr) depthStencil_->Drop();
    depthStencil_ = ds;
    // The viewport returns to the full target even if the target did not change, so callers must
    // set their own viewport after this call.
    viewport_ = D3DVIEWPORT8{0, 0, renderTarget_->Desc().Width, renderTarget_->Desc().Height,
                             0.0f, 1.0f};
  }
  return hr;
}

HRESULT TraceDevice::GetRenderTarget(IDirect3DSurface8** renderTarget) {
  TraceCall call{"GetRenderTarget", {}, {}, 0};
  const HRESULT hr = context_->Decide(call, renderTarget ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    // The reference given to the caller is not logged as an AddRef. The surface id is added to the
    // log entry only on success.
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
  // A missing depth buffer is an ordinary answer with its own code, distinct from the invalid call
  // of a null pointer.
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

HRESULT TraceDevice::BeginScene() {
  // Scenes do not nest: a second BeginScene without an EndScene fails and leaves the first scene
  // open.
  const HRESULT hr = context_->Finish("BeginScene", {}, inScene_ ? D3DERR_INVALIDCALL : D3D_OK);
  if (SUCCEEDED(hr)) inScene_ = true;
  return hr;
}

HRESULT TraceDevice::EndScene() {
  const HRESULT hr = context_->Finish("EndScene", {}, inScene_ ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) inScene_ = false;
  return hr;
}

HRESULT TraceDevice::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                           float z, DWORD stencil) {
  HRESULT hr = D3D_OK;
  // Count and pointer must agree: either no rectangles and null, or a positive count and an array.
  // The rectangles themselves are not read or logged.
  if ((rectCount != 0) != (rects != nullptr)) hr = D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && depthStencil_ == nullptr) {
    hr = D3DERR_INVALIDCALL;
  }
  if (z < 0.0f || z > 1.0f) hr = D3DERR_INVALIDCALL;
  // The depth is logged twice: as its bit pattern among the integer arguments, for exact
  // comparison, and as a float in the data.
  return context_->Finish("Clear", {rectCount, flags, color, FloatAsState(z), stencil}, hr, {z});
}

// ---- fixed-function state ----

HRESULT TraceDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  const bool valid = matrix != nullptr && KnownTransform(state);
  // The matrix is logged even when the state is refused, provided there is one to read.
  const HRESULT hr = context_->Finish("SetTransform", {state}, valid ? D3D_OK : D3DERR_INVALIDCALL,
                                      matrix ? MatrixData(*matrix) : std::vector<float>{});
  if (SUCCEEDED(hr)) transforms_[state] = *matrix;
  return hr;
}

// Gives the identity matrix for a transform not set since creation or the last Reset, so callers
// need not tell unset from set.
D3DMATRIX TraceDevice::Transform(D3DTRANSFORMSTATETYPE state) const {
  auto it = transforms_.find(state);
  return it != transforms_.end() ? it->second : IdentityMatrix();
}

HRESULT TraceDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  const bool valid = matrix != nullptr && KnownTransform(state);
  const HRESULT hr =
      context_->Finish("GetTransform", {state}, valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) *matrix = Transform(state);
  return hr;
}

HRESULT TraceDevice::SetViewport(const D3DVIEWPORT8* v) {
  bool valid = v != nullptr;
  if (valid) {
    const D3DSURFACE_DESC& target = renderTarget_->Desc();
    // The sums are made in 64 bits so that a huge X cannot wrap round and pass: X 4294967295 with
    // Width 2 would give 1 in 32 bits. On a target 640 wide, X 100 with Width 540 just fits and
    // 541 fails.
    valid = static_cast<std::uint64_t>(v->X) + v->Width <= target.Width &&
            static_cast<std::uint64_t>(v->Y) + v->Height <= target.Height && v->MinZ >= 0.0f &&
            v->MaxZ <= 1.0f && v->MinZ <= v->MaxZ;
  }
  const HRESULT hr = context_->Finish(
      "SetViewport", v ? std::initializer_list<std::uint64_t>{v->X, v->Y, v->Width, v->Height}
                       : std::initializer_list<std::uint64_t>{},
      valid ? D3D_OK : D3DERR_INVALIDCALL,
      v ? std::vector<float>{v->MinZ, v->MaxZ} : std::vector<float>{});
  if (SUCCEEDED(hr)) viewport_ = *v;
  return hr;
}

HRESULT TraceDevice::GetViewport(D3DVIEWPORT8* viewport) {
  const HRESULT hr =
      context_->Finish("GetViewport", {}, viewport ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) *viewport = viewport_;
  return hr;
}

HRESULT TraceDevice::SetMaterial(const D3DMATERIAL8* material) {
  std::vector<float> data;
  if (material != nullptr) {
    // Logs 17 floats: diffuse, ambient, specular and emissive colours with four each, then the
    // power. Lights use another colour order.
    AppendColor(data, material->Diffuse);
    AppendColor(data, material->Ambient);
    AppendColor(data, material->Specular);
    AppendColor(data, material->Emissive);
    data.push_back(material->Power);
  }
  const HRESULT hr = context_->Finish("SetMaterial", {}, material ? D3D_OK : D3DERR_INVALIDCALL,
                                      std::move(data));
  if (SUCCEEDED(hr)) material_ = *material;
  return hr;
}

HRESULT TraceDevice::GetMaterial(D3DMATERIAL8* material) {
  const HRESULT hr =
      context_->Finish("GetMaterial", {}, material ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) *material = material_;
  return hr;
}

HRESULT TraceDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
  std::vector<float> data;
  bool valid = light != nullptr;
  if (light != nullptr) {
    // Logs 25 floats: twelve for the diffuse, specular and ambient colours, then thirteen for
    // position, direction, range, falloff, attenuation and cone angles. They are collected before
    // validation, so a refused light can still be inspected in the log.
    AppendColor(data, light->Diffuse);
    AppendColor(data, light->Specular);
    AppendColor(data, light->Ambient);
    data.insert(data.end(), {light->Position.x, light->Position.y, light->Position.z,
                             light->Direction.x, light->Direction.y, light->Direction.z,
                             light->Range, light->Falloff, light->Attenuation0,
                             light->Attenuation1, light->Attenuation2, light->Theta, light->Phi});
    valid = light->Type >= D3DLIGHT_POINT && light->Type <= D3DLIGHT_DIRECTIONAL;
    // A point light shines all round and its direction is ignored, so only spot and directional
    // lights need one.
    if (valid && light->Type != D3DLIGHT_POINT) {
      const D3DVECTOR& d = light->Direction;
      valid = d.x != 0.0f || d.y != 0.0f || d.z != 0.0f;  // a direction must not be zero
    }
  }
  const HRESULT hr =
      context_->Finish("SetLight", {index, light ? static_cast<DWORD>(light->Type) : 0u},
                       valid ? D3D_OK : D3DERR_INVALIDCALL, std::move(data));
  if (SUCCEEDED(hr)) lights_[index] = *light;
  return hr;
}

// Gives the default light for an index without an entry and does not create one, unlike GetLight,
// which fails for such an index.
D3DLIGHT8 TraceDevice::Light(DWORD index) const {
  auto it = lights_.find(index);
  return it != lights_.end() ? it->second : DefaultLight();
}

HRESULT TraceDevice::GetLight(DWORD index, D3DLIGHT8* light) {
  // An index is known once SetLight or LightEnable has succeeded for it since the last Reset. The
  // check also keeps the lookup below from inserting an empty light.
  const bool valid = light != nullptr && lights_.count(index) != 0;
  const HRESULT hr = context_->Finish("GetLight", {index}, valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) *light = lights_[index];
  return hr;
}

HRESULT TraceDevice::LightEnable(DWORD index, BOOL enable) {
  const HRESULT hr =
      context_->Finish("LightEnable", {index, static_cast<std::uint64_t>(enable != 0)}, D3D_OK);
  if (SUCCEEDED(hr)) {
    // Enabling a light never set gives it the default light, as the documented behaviour says.
    if (lights_.count(index) == 0) lights_[index] = DefaultLight();
    // Disabling keeps the light's settings, so enabling it again brings back the same light.
    lightEnabled_[index] = enable != 0;
  }
  return hr;
}

bool TraceDevice::LightEnabled(DWORD index) const {
  auto it = lightEnabled_.find(index);
  return it != lightEnabled_.end() && it->second;
}

HRESULT TraceDevice::GetLightEnable(DWORD index, BOOL* enable) {
  // A light that was set but never enabled is a valid question and gives FALSE. An index without a
  // light is an error.
  const bool valid = enable != nullptr && lights_.count(index) != 0;
  const HRESULT hr =
      context_->Finish("GetLightEnable", {index}, valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) *enable = LightEnabled(index) ? TRUE : FALSE;
  return hr;
}

HRESULT TraceDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Only the index is checked, as it addresses the array below. Values are stored as given,
  // including ones a real device may not support.
  const HRESULT hr = context_->Finish("SetRenderState", {state, value},
                                      state < kRenderStateCount ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) renderStates_[state] = value;
  return hr;
}

HRESULT TraceDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  const bool valid = value != nullptr && state < kRenderStateCount;
  const HRESULT hr =
      context_->Finish("GetRenderState", {state}, valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) *value = renderStates_[state];
  return hr;
}

HRESULT TraceDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  // A texture of a foreign class gives null here and is refused, while a real null is valid and
  // clears the stage.
  auto* traced = dynamic_cast<TraceTexture*>(texture);
  const bool valid = stage < kMaxTextureStages && (texture == nullptr || traced != nullptr);
  const HRESULT hr = context_->Finish("SetTexture", {stage, IdOf(texture)},
                                      valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    // Hold comes before Drop so that binding the same texture again cannot free it. The slots have
    // the interface type, so the steps of Rebind are written out with casts.
    if (traced != nullptr) traced->Hold();
    if (textures_[stage] != nullptr) static_cast<TraceTexture*>(textures_[stage])->Drop();
    textures_[stage] = traced;
  }
  return hr;
}

// Gives the pointer without adding a reference, so the caller must not release it. A stage out of
// range looks like an empty one.
IDirect3DBaseTexture8* TraceDevice::BoundTexture(DWORD stage) const {
  return stage < kMaxTextureStages ? textures_[stage] : nullptr;
}

HRESULT TraceDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  const bool valid = texture != nullptr && stage < kMaxTextureStages;
  const HRESULT hr = context_->Finish("GetTexture", {stage}, valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    *texture = textures_[stage];
    // An empty stage is a success with a null pointer. Otherwise the caller receives a reference
    // of its own to release.
    if (*texture != nullptr) static_cast<TraceTexture*>(*texture)->Hold();
  }
  return hr;
}

HRESULT TraceDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                          DWORD value) {
  // Both indices address stageStates_, so they are checked before the write. Type 0 can be held by
  // the array but is not accepted here.
  const bool valid = stage < kMaxTextureStages && type > 0 && type < kTextureStageStateCount;
  const HRESULT hr = context_->Finish("SetTextureStageState", {stage, type, value},
                                      valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) stageStates_[stage][type] = value;
  return hr;
}

DWORD TraceDevice::StageState(DWORD stage, DWORD type) const {
  if (stage >= kMaxTextureStages || type >= kTextureStageStateCount) return 0;
  return stageStates_[stage][type];
}

HRESULT TraceDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                          DWORD* value) {
  const bool valid = value != nullptr && stage < kMaxTextureStages && type < kTextureStageStateCount;
  const HRESULT hr = context_->Finish("GetTextureStageState", {stage, type},
                                      valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) *value = stageStates_[stage][type];
  return hr;
}

// ---- geometry ----

HRESULT TraceDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  auto* traced = dynamic_cast<TraceVertexBuffer*>(buffer);
  // A bound buffer needs a stride above zero. DrawIndexedPrimitive divides by that stride and
  // relies on this rule.
  const bool valid = stream < 16 && (buffer == nullptr || (traced != nullptr && stride > 0));
  const HRESULT hr =
      context_->Finish("SetStreamSource", {stream, traced ? traced->TraceId() : 0, stride},
                       valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    Rebind(streams_[stream], traced);
    // The stride is stored together with the buffer, so that the two always describe the same
    // binding.
    strides_[stream] = stride;
  }
  return hr;
}

TraceVertexBuffer* TraceDevice::StreamBuffer(UINT stream) const {
  return stream < 16 ? streams_[stream] : nullptr;
}

UINT TraceDevice::StreamStride(UINT stream) const { return stream < 16 ? strides_[stream] : 0; }

HRESULT TraceDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  auto* traced = dynamic_cast<TraceIndexBuffer*>(buffer);
  const bool valid = buffer == nullptr || traced != nullptr;
  const HRESULT hr =
      context_->Finish("SetIndices", {traced ? traced->TraceId() : 0, baseVertexIndex},
                       valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    Rebind(indices_, traced);
    // The base is added to each index at draw time and does not change the contents of the index
    // buffer. It is replaced even when null unbinds the indices.
    baseVertexIndex_ = baseVertexIndex;
  }
  return hr;
}

// A draw is valid inside a scene, with a vertex format or shader chosen, a stream 0 bound and
// unlocked, and a positive primitive count; `vertices` gets the count the primitives use.
HRESULT TraceDevice::CheckDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT& vertices) const {
  // Handles only what the three draw calls share. Buffer binding, locks and ranges are left to the
  // callers, because DrawPrimitiveUP needs no stream. For indexed draws the count means indices:
  // two triangles of a list use 6.
  vertices = PrimitiveVertexCount(type, primitiveCount);
  if (!inScene_ || primitiveCount == 0 || vertices == 0 || vertexShader_ == 0) {
    return D3DERR_INVALIDCALL;
  }
  if (IsVertexShaderHandle(vertexShader_) && shaders_.count(vertexShader_) == 0) {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

void TraceDevice::RecordDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, bool indexed) {
  TraceDraw draw;
  // The draw points at the newest log entry, so this must run right after the draw call has been
  // logged and before anything else is. It must also follow a successful call only.
  draw.callIndex = context_->log.Size() - 1;
  draw.type = type;
  draw.primitiveCount = primitiveCount;
  draw.indexed = indexed;
  draw.vertexShader = vertexShader_;
  draw.stream0 = streams_[0] ? streams_[0]->TraceId() : 0;
  draw.stride0 = strides_[0];
  draw.indices = indices_ ? indices_->TraceId() : 0;
  draw.textures[0] = IdOf(textures_[0]);
  draw.textures[1] = IdOf(textures_[1]);
  draw.renderTarget = renderTarget_->TraceId();
  // The states are copied, not referenced, so a recorded draw keeps what was in force then,
  // whatever is set afterwards. Textures are recorded for stages 0 and 1 only, and by id, so no
  // reference is held.
  std::memcpy(draw.renderStates, renderStates_, sizeof draw.renderStates);
  std::memcpy(draw.stageStates, stageStates_, sizeof draw.stageStates);
  draws_.push_back(draw);
}

HRESULT TraceDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  UINT vertices = 0;
  HRESULT hr = CheckDraw(type, primitiveCount, vertices);
  const TraceVertexBuffer* vb = streams_[0];
  // The end of the range is computed in 64 bits. Starting at vertex 2, two triangles of a list
  // need vertices 2 to 7, so with a stride of 16 the buffer must have at least 8 * 16 = 128 bytes.
  if (SUCCEEDED(hr)) {
    // Every vertex read must lie inside the bound buffer.
    if (vb == nullptr || vb->IsLocked() ||
        (static_cast<std::uint64_t>(startVertex) + vertices) * strides_[0] > vb->Bytes().size()) {
      hr = D3DERR_INVALIDCALL;
    }
  }
  hr = context_->Finish("DrawPrimitive", {static_cast<DWORD>(type), startVertex, primitiveCount},
                        hr);
  if (SUCCEEDED(hr)) RecordDraw(type, primitiveCount, false);
  return hr;
}

HRESULT TraceDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                          UINT startIndex, UINT primitiveCount) {
  UINT indexCount = 0;
  HRESULT hr = CheckDraw(type, primitiveCount, indexCount);
  const TraceVertexBuffer* vb = streams_[0];
  if (SUCCEEDED(hr)) {
    // Each index takes two bytes: starting at index 6 and reading 6 more needs 12 * 2 = 24 bytes.
    // This check must come before the loop below, which reads those indices.
    if (vb == nullptr || vb->IsLocked() || indices_ == nullptr || indices_->IsLocked() ||
        indices_->Desc().Format != D3DFMT_INDEX16 ||
        (static_cast<std::uint64_t>(startIndex) + indexCount) * 2 > indices_->Bytes().size()) {
      hr = D3DERR_INVALIDCALL;
    }
  }
  // A trailing part of a vertex does not count: 100 bytes with a stride of 16 hold 6 vertices. The
  // stride cannot be zero here, since a bound buffer always has a positive one.
  if (SUCCEEDED(hr)) {
    // Each index read must name a vertex inside [minIndex, minIndex + vertexCount) and inside
    // the vertex buffer.
    const std::uint64_t bufferVertices = vb->Bytes().size() / strides_[0];
    for (UINT i = 0; i < indexCount && SUCCEEDED(hr); ++i) {
      const std::uint64_t index = indices_->Index(startIndex + i);
      const std::uint64_t vertex = index + baseVertexIndex_;
      // The caller's range applies to the raw index, the buffer limit to the index plus base. With
      // minIndex 4, vertexCount 4 and base 10, indices 4 to 7 pass the first test and need
      // vertices 14 to 17 in the buffer. The first bad index ends the loop.
      if (index < minIndex || index >= static_cast<std::uint64_t>(minIndex) + vertexCount ||
          vertex >= bufferVertices) {
        hr = D3DERR_INVALIDCALL;
      }
    }
  }
  hr = context_->Finish("DrawIndexedPrimitive",
                        {static_cast<DWORD>(type), minIndex, vertexCount, startIndex,
                         primitiveCount},
                        hr);
  if (SUCCEEDED(hr)) RecordDraw(type, primitiveCount, true);
  return hr;
}

HRESULT TraceDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                     const void* vertexData, UINT stride) {
  UINT vertices = 0;
  HRESULT hr = CheckDraw(type, primitiveCount, vertices);
  // Only the pointer and stride are checked. The vertex data itself is neither read nor copied
  // into the log.
  if (SUCCEEDED(hr) && (vertexData == nullptr || stride == 0)) hr = D3DERR_INVALIDCALL;
  hr = context_->Finish("DrawPrimitiveUP",
                        {static_cast<DWORD>(type), primitiveCount, Given(vertexData), stride}, hr);
  if (SUCCEEDED(hr)) {
    // As documented, a user-pointer draw leaves stream 0 unbound afterwards.
    Rebind(streams_[0], static_cast<TraceVertexBuffer*>(nullptr));
    // Cleared together with the buffer and before the snapshot, so the recorded draw shows stream
    // 0 and its stride as 0. A caller must set the stream again before its next buffered draw.
    strides_[0] = 0;
    RecordDraw(type, primitiveCount, false);
  }
  return hr;
}

// ---- vertex shaders ----

HRESULT TraceDevice::CreateVertexShader(const DWORD* declaration, const DWORD* function,
                                        DWORD* handle, DWORD usage) {
  VertexDeclaration parsed;
  // The declaration is parsed only if there is somewhere to put the handle. Its token count is
  // needed both for the log and for the copy below.
  HRESULT hr = handle != nullptr ? ParseVertexDeclaration(declaration, parsed)
                                 : D3DERR_INVALIDCALL;
  std::size_t functionLength = 0;
  if (SUCCEEDED(hr) && function != nullptr) {
    functionLength = VertexShaderFunctionLength(function);
    Vs11Program* program = new Vs11Program;  // large: kept off the stack
    // A zero length stops the test before decoding. The decoded program is used only to find out
    // whether the function is valid and is then discarded; the tokens are what is kept.
    if (functionLength == 0 || FAILED(Vs11Decode(function, functionLength, *program))) {
      hr = D3DERR_INVALIDCALL;
    }
    delete program;
  }
  if (SUCCEEDED(hr) && context_->config.failVertexShaders) hr = D3DERR_OUTOFVIDEOMEMORY;
  TraceCall call{"CreateVertexShader",
                 {Given(declaration), Given(function), parsed.tokenCount, functionLength, usage},
                 {}, 0};
  hr = context_->Decide(call, hr);
  if (SUCCEEDED(hr)) {
    // Handles are odd, which sets them apart from vertex formats in the shared argument of
    // SetVertexShader. The counter only moves on: 1 gives 3 and 2 gives 5, so a deleted handle
    // does not come back for another shader.
    const DWORD newHandle = 2 * (nextShader_++) + 1;
    TraceVertexShader& shader = shaders_[newHandle];
    // The tokens are copied, so the caller may free its arrays after the call. Without a function,
    // shader.function stays empty.
    shader.declaration.assign(declaration, declaration + parsed.tokenCount);
    if (function != nullptr) shader.function.assign(function, function + functionLength);
    shader.usage = usage;
    *handle = newHandle;
    call.args.push_back(newHandle);
  }
  context_->Record(std::move(call));
  return hr;
}

// The pointer leads into the stored entry and is valid only until DeleteVertexShader removes that
// shader. An unknown handle gives null.
const TraceVertexShader* TraceDevice::Shader(DWORD handle) const {
  auto it = shaders_.find(handle);
  return it != shaders_.end() ? &it->second : nullptr;
}

HRESULT TraceDevice::SetVertexShader(DWORD handleOrFvf) {
  bool valid;
  // One argument carries either a shader handle or a vertex format. A handle must be registered
  // here, and a format must describe a vertex of nonzero size.
  if (IsVertexShaderHandle(handleOrFvf)) {
    valid = shaders_.count(handleOrFvf) != 0;
  } else {
    valid = FvfVertexSize(handleOrFvf) != 0;
  }
  const HRESULT hr =
      context_->Finish("SetVertexShader", {handleOrFvf}, valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) vertexShader_ = handleOrFvf;
  return hr;
}

HRESULT TraceDevice::GetVertexShader(DWORD* handleOrFvf) {
  const HRESULT hr =
      context_->Finish("GetVertexShader", {}, handleOrFvf ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) *handleOrFvf = vertexShader_;
  return hr;
}

HRESULT TraceDevice::DeleteVertexShader(DWORD handle) {
  const bool valid = IsVertexShaderHandle(handle) && shaders_.count(handle) != 0;
  const HRESULT hr =
      context_->Finish("DeleteVertexShader", {handle}, valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    shaders_.erase(handle);
    // Deleting the selected shader also deselects it, so later draws fail until another shader or
    // format is chosen.
    if (vertexShader_ == handle) vertexShader_ = 0;
  }
  return hr;
}

HRESULT TraceDevice::SetVertexShaderConstant(DWORD firstRegister, const void* data,
                                             DWORD registerCount) {
  // The sum is made in 64 bits so that a large first register cannot wrap round and pass. A range
  // ending exactly at the last register is valid.
  const bool valid = data != nullptr &&
                     static_cast<std::uint64_t>(firstRegister) + registerCount <=
                         kTraceConstantRegisters;
  std::vector<float> values;
  // The caller's data is read only once the range is known to be valid, so a refused call is
  // logged without values. Each register is four floats, so 3 registers log 12 values.
  if (valid) {
    const auto* floats = static_cast<const float*>(data);
    values.assign(floats, floats + 4 * registerCount);
  }
  const HRESULT hr = context_->Finish("SetVertexShaderConstant", {firstRegister, registerCount},
                                      valid ? D3D_OK : D3DERR_INVALIDCALL, values);
  // One register takes 16 bytes. Starting at register 5 with a count of 2 writes 32 bytes, filling
  // registers 5 and 6.
  if (SUCCEEDED(hr)) std::memcpy(constants_[firstRegister], data, 16 * registerCount);
  return hr;
}

HRESULT TraceDevice::GetVertexShaderConstant(DWORD firstRegister, void* data,
                                             DWORD registerCount) {
  const bool valid = data != nullptr &&
                     static_cast<std::uint64_t>(firstRegister) + registerCount <=
                         kTraceConstantRegisters;
  const HRESULT hr = context_->Finish("GetVertexShaderConstant", {firstRegister, registerCount},
                                      valid ? D3D_OK : D3DERR_INVALIDCALL);
  // The caller's buffer must have room for 16 bytes per register. It is left unchanged if the call
  // fails.
  if (SUCCEEDED(hr)) std::memcpy(data, constants_[firstRegister], 16 * registerCount);
  return hr;
}

// Returns one register by value and without logging. A register out of range gives four zeros, the
// same as one not set since the last Reset.
std::array<float, 4> TraceDevice::Constant(DWORD reg) const {
  if (reg >= kTraceConstantRegisters) return {};
  return {constants_[reg][0], constants_[reg][1], constants_[reg][2], constants_[reg][3]};
}
