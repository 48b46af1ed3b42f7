/*
 * Methods that take an adapter number resolve it through Adapter(), so they agree on which
 * adapters exist. Settings are read at the time of each call, so a test may change them between
 * two calls and see the next one follow. Reference counting and the shared context come from
 * TraceRefCounted, and the context is handed on to each device created here, which puts both
 * objects' calls in one log.
 */
#pragma once
// The trace Direct3D object: adapters, modes, caps and check results from the live TraceConfig,
// devices that are TraceDevices, every call logged.

#include <memory>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/trace/trace_context.h"

class TraceDirect3D final : public TraceRefCounted<IDirect3D8> {
 public:
  // Registers the object in the context as the latest Direct3D object; the destructor withdraws
  // it.
  explicit TraceDirect3D(std::shared_ptr<TraceContext> context);
  ~TraceDirect3D() override;

  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags,
                               D3DADAPTER_IDENTIFIER8* identifier) override;
  UINT GetAdapterModeCount(UINT adapter) override;
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                          D3DFORMAT backBufferFormat, BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                     BOOL windowed, D3DMULTISAMPLE_TYPE multiSample) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat,
                                 D3DFORMAT depthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override;

  // The configured adapter, or null past the end.
  const TraceAdapter* Adapter(UINT adapter) const;
  // The reference is good for as long as this object lives, since the object shares ownership of
  // the context.
  TraceContext& Context() { return *context_; }
};
