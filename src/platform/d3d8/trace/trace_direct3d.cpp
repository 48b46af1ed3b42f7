/*
 * Answers adapter and format queries from the test's configuration and creates trace devices. Most
 * methods work out a result from their arguments and the configured failure sets, pass it to the
 * context, which logs the call, and fill the output only if the result that comes back is a
 * success. The two counting methods have no HRESULT and record their call directly. The
 * configuration is read again on each call, so a test may change it between calls. The context
 * also points to the newest Direct3D object, which the constructor and destructor keep up to date.
 */
#include "platform/d3d8/trace/trace_direct3d.h"

#include <cstring>

#include "platform/d3d8/device_core_caps.h"
#include "platform/d3d8/device_core_checks.h"
#include "platform/d3d8/trace/trace_device.h"

TraceAdapter DefaultTraceAdapter() {
  TraceAdapter a;
  std::strcpy(a.identifier.Driver, "trace");
  std::strcpy(a.identifier.Description, "Trace Adapter");
  a.identifier.VendorId = 0x1234;
  a.identifier.DeviceId = 0x0008;
  const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
  // The format is the outer loop, so the eight modes come in two runs: indexes 0 to 3 are X8R8G8B8
  // and 4 to 7 are R5G6B5. Mode 5, for example, is 800x600 in R5G6B5.
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    for (const auto& s : sizes) a.modes.push_back(D3DDISPLAYMODE{s[0], s[1], 60, format});
  }
  // Matches entry 2 of the list above, so code that looks for the desktop mode among the
  // enumerated ones finds it.
  a.desktopMode = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
  // The program's own table, for a context of 2048-texel textures without anisotropic
  // filtering: a test that needs a more capable device configures it.
  a.caps = DeviceCapsTable(DeviceLimits{2048, 1});
  return a;
}

TraceDirect3D::TraceDirect3D(std::shared_ptr<TraceContext> context)
    : TraceRefCounted(std::move(context), "Direct3D") {
  // Goes through the member because the parameter was moved into the base class. A second object
  // replaces the first as the one the environment reports.
  context_->lastDirect3D = this;
}

TraceDirect3D::~TraceDirect3D() {
  // Cleared only while it still points here: if A and then B are created, freeing A must not hide
  // B.
  if (context_->lastDirect3D == this) context_->lastDirect3D = nullptr;
}

// Points into the configuration's own vector, so the result must not be kept across a change to
// the adapter list. An index past the end gives null, which callers turn into D3DERR_INVALIDCALL
// or a count of 0.
const TraceAdapter* TraceDirect3D::Adapter(UINT adapter) const {
  const auto& adapters = context_->config.adapters;
  return adapter < adapters.size() ? &adapters[adapter] : nullptr;
}

UINT TraceDirect3D::GetAdapterCount() {
  const UINT count = static_cast<UINT>(context_->config.adapters.size());
  // There is no HRESULT to log, so the returned count is stored as the argument.
  context_->Record(TraceCall{"GetAdapterCount", {count}, {}, 0});
  return count;
}

HRESULT TraceDirect3D::GetAdapterIdentifier(UINT adapter, DWORD flags,
                                            D3DADAPTER_IDENTIFIER8* identifier) {
  const TraceAdapter* a = Adapter(adapter);
  const HRESULT hr = context_->Finish("GetAdapterIdentifier", {adapter, flags},
                                      a && identifier ? D3D_OK : D3DERR_INVALIDCALL);
  // Follows the result Finish gave back and not the check passed in; a failed call leaves the
  // caller's struct as it was.
  if (SUCCEEDED(hr)) *identifier = a->identifier;
  return hr;
}

UINT TraceDirect3D::GetAdapterModeCount(UINT adapter) {
  const TraceAdapter* a = Adapter(adapter);
  const UINT count = a ? static_cast<UINT>(a->modes.size()) : 0;
  // Both the adapter and the answer are logged: with the default adapter this reads
  // GetAdapterModeCount(0, 8).
  context_->Record(TraceCall{"GetAdapterModeCount", {adapter, count}, {}, 0});
  return count;
}

HRESULT TraceDirect3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) {
  const TraceAdapter* a = Adapter(adapter);
  // The adapter is tested first because the last test reads its mode list. With eight modes, 7 is
  // the last valid index.
  const bool valid = a && displayMode && mode < a->modes.size();
  const HRESULT hr =
      context_->Finish("EnumAdapterModes", {adapter, mode}, valid ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) *displayMode = a->modes[mode];
  return hr;
}

HRESULT TraceDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
  const TraceAdapter* a = Adapter(adapter);
  HRESULT hr = a && displayMode ? D3D_OK : D3DERR_INVALIDCALL;
  // Bad arguments win over the configured failure, and the flag can be read only once the adapter
  // is known to exist.
  if (SUCCEEDED(hr) && a->desktopModeFails) hr = D3DERR_NOTAVAILABLE;
  hr = context_->Finish("GetAdapterDisplayMode", {adapter}, hr);
  if (SUCCEEDED(hr)) *displayMode = a->desktopMode;
  return hr;
}

HRESULT TraceDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                       D3DFORMAT backBufferFormat, BOOL windowed) {
  const auto& fails = context_->config.failDeviceTypeFormats;
  HRESULT hr = Adapter(adapter) ? D3D_OK : D3DERR_INVALIDCALL;
  // One listed format is enough to fail, whether it is the display or the back buffer format. The
  // device type and windowed flag do not affect the answer and are just logged.
  if (SUCCEEDED(hr) && (fails.count(displayFormat) || fails.count(backBufferFormat))) {
    hr = D3DERR_NOTAVAILABLE;
  }
  // The casts are needed because braces reject an implicit conversion from a signed BOOL or an
  // enum variable to an unsigned 64-bit value.
  return context_->Finish("CheckDeviceType",
                          {adapter, static_cast<DWORD>(type), displayFormat, backBufferFormat,
                           static_cast<std::uint64_t>(windowed)},
                          hr);
}

HRESULT TraceDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         DWORD usage, D3DRESOURCETYPE resourceType,
                                         D3DFORMAT checkFormat) {
  HRESULT hr = Adapter(adapter) ? D3D_OK : D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr) && context_->config.failCheckFormats.count(checkFormat)) {
    hr = D3DERR_NOTAVAILABLE;
  }
  // This set applies only when the query lacks the magnified bit, so the same format can fail a
  // plain query and pass one with D3DUSAGE_QUERY_MAGNIFIED. A format in the set above fails both.
  if (SUCCEEDED(hr) && (usage & D3DUSAGE_QUERY_MAGNIFIED) == 0 &&
      context_->config.failCheckFormatsUnlessMagnified.count(checkFormat)) {
    hr = D3DERR_NOTAVAILABLE;
  }
  return context_->Finish("CheckDeviceFormat",
                          {adapter, static_cast<DWORD>(type), adapterFormat, usage,
                           static_cast<DWORD>(resourceType), checkFormat},
                          hr);
}

HRESULT TraceDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type,
                                                  D3DFORMAT surfaceFormat, BOOL windowed,
                                                  D3DMULTISAMPLE_TYPE multiSample) {
  HRESULT hr = Adapter(adapter) ? D3D_OK : D3DERR_INVALIDCALL;
  // Valid values are 0 and 2 to 16. So 1 or 17 is an invalid call, while a valid type that the
  // test has listed is reported as not available.
  if (SUCCEEDED(hr) && (multiSample == 1 || multiSample > D3DMULTISAMPLE_16_SAMPLES)) {
    hr = D3DERR_INVALIDCALL;
  }
  if (SUCCEEDED(hr) && context_->config.failMultiSampleTypes.count(multiSample)) {
    hr = D3DERR_NOTAVAILABLE;
  }
  return context_->Finish("CheckDeviceMultiSampleType",
                          {adapter, static_cast<DWORD>(type), surfaceFormat,
                           static_cast<std::uint64_t>(windowed), multiSample},
                          hr);
}

HRESULT TraceDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type,
                                              D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                              D3DFORMAT depthStencilFormat) {
  HRESULT hr = Adapter(adapter) ? D3D_OK : D3DERR_INVALIDCALL;
  // A format that is no depth format counts as a mismatch, D3DERR_NOTAVAILABLE, and not as an
  // invalid call.
  if (SUCCEEDED(hr) && (!IsDepthFormat(depthStencilFormat) ||
                        context_->config.failDepthMatchFormats.count(depthStencilFormat))) {
    hr = D3DERR_NOTAVAILABLE;
  }
  return context_->Finish(
      "CheckDepthStencilMatch",
      {adapter, static_cast<DWORD>(type), adapterFormat, renderTargetFormat, depthStencilFormat},
      hr);
}

HRESULT TraceDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  const TraceAdapter* a = Adapter(adapter);
  const HRESULT hr = context_->Finish("GetDeviceCaps", {adapter, static_cast<DWORD>(type)},
                                      a && caps ? D3D_OK : D3DERR_INVALIDCALL);
  if (SUCCEEDED(hr)) {
    *caps = a->caps;
    // Set after the copy because the configured caps may be the same for several adapters; each
    // must report the index it was asked by.
    caps->AdapterOrdinal = adapter;
  }
  return hr;
}

HRESULT TraceDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                    DWORD behaviourFlags, D3DPRESENT_PARAMETERS* p,
                                    IDirect3DDevice8** device) {
  TraceConfig& config = context_->config;
  HRESULT hr = Adapter(adapter) && device ? CheckPresentParameters(p) : D3DERR_INVALIDCALL;
  // Counts down only on calls that are otherwise valid: a value of 2 makes two good calls fail and
  // lets the third through, and a call with bad parameters uses none up.
  if (SUCCEEDED(hr) && config.createDeviceFailures > 0) {
    --config.createDeviceFailures;
    hr = config.createDeviceError;
  }
  std::vector<std::uint64_t> args{adapter, static_cast<DWORD>(type),
                                  reinterpret_cast<std::uintptr_t>(focusWindow), behaviourFlags};
  // Failed calls are logged too, so the parameters may be null here; the entry then has just the
  // first four arguments.
  if (p != nullptr) {
    args.insert(args.end(),
                {p->BackBufferWidth, p->BackBufferHeight, p->BackBufferFormat, p->BackBufferCount,
                 p->MultiSampleType, static_cast<DWORD>(p->SwapEffect),
                 static_cast<std::uint64_t>(p->Windowed),
                 static_cast<std::uint64_t>(p->EnableAutoDepthStencil), p->AutoDepthStencilFormat});
  }
  TraceCall call{"CreateDevice", std::move(args), {}, 0};
  // Decide and Record are used separately, where other methods call Finish, so that the new
  // device's id can be added before the entry is stored.
  hr = context_->Decide(call, hr);
  if (SUCCEEDED(hr)) {
    auto* created = new TraceDevice(context_, this, adapter, focusWindow, behaviourFlags, *p);
    // Four arguments and nine present parameters come before it, so a test finds the id at
    // Arg(13), on success only.
    call.args.push_back(created->TraceId());
    *device = created;
  } else if (device != nullptr) {
    *device = nullptr;
  }
  context_->Record(std::move(call));
  return hr;
}
