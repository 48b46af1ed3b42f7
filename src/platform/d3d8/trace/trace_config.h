#pragma once
// What a trace Direct3D object reports and which of its calls fail. Tests edit a TraceConfig
// before (or between) the calls of the code under test; every trace object reads it live.

#include <functional>
#include <set>
#include <vector>

#include "platform/d3d8/d3d8_types.h"
#include "platform/d3d8/trace/trace_log.h"

struct TraceAdapter {
  D3DADAPTER_IDENTIFIER8 identifier{};
  std::vector<D3DDISPLAYMODE> modes;
  D3DDISPLAYMODE desktopMode{};
  bool desktopModeFails = false;  // GetAdapterDisplayMode fails
  D3DCAPS8 caps{};
};

// One adapter "Trace Adapter" with 640x480, 800x600, 1024x768 and 1280x1024 in X8R8G8B8 and
// R5G6B5, a 1024x768 X8R8G8B8 desktop, and the caps the program's device reports
// (DeviceCapsTable) for 2048-texel textures and no anisotropic filtering: two blend stages, one
// light, one stream, 16-bit indices, vs.1.1 with 96 constants, DevCaps with 0x40. The device's
// checks read these caps live, so a test that needs a more permissive device edits them.
TraceAdapter DefaultTraceAdapter();

struct TraceConfig {
  std::vector<TraceAdapter> adapters{DefaultTraceAdapter()};

  // Checks that fail, by the format or type they are asked about.
  std::set<DWORD> failDeviceTypeFormats;  // CheckDeviceType: display or back-buffer format
  std::set<DWORD> failCheckFormats;       // CheckDeviceFormat: the checked format
  // CheckDeviceFormat: refused unless asked with D3DUSAGE_QUERY_MAGNIFIED (a software rasteriser's
  // block formats).
  std::set<DWORD> failCheckFormatsUnlessMagnified;
  std::set<DWORD> failDepthMatchFormats;  // CheckDepthStencilMatch: the depth format
  std::set<DWORD> failMultiSampleTypes;   // CheckDeviceMultiSampleType: the type

  // Creations that fail.
  int createDeviceFailures = 0;  // the next N CreateDevice calls fail (counts down)
  HRESULT createDeviceError = D3DERR_NOTAVAILABLE;
  std::set<DWORD> failTextureFormats;  // CreateTexture fails for these formats
  int texturesBeforeFailure = -1;      // >= 0: creations after that many successes fail
  HRESULT textureError = D3DERR_OUTOFVIDEOMEMORY;
  bool failVertexBuffers = false;
  bool failIndexBuffers = false;
  bool failVertexShaders = false;
  bool failDepthStencilSurfaces = false;

  // Texture levels are never smaller than this on a side (a device that keeps whole 4 x 4
  // blocks sizes the small levels of a chain its own way).
  UINT smallestTextureLevel = 1;

  // Consulted for every call after the rules above: a failure code it returns is what the call
  // returns (and the call has no other effect). Null: no extra failures.
  std::function<HRESULT(const TraceCall&)> failWhen;
};
