#pragma once
// The present parameters tests, benchmarks and fuzzers make their devices with, and the one call
// that makes a device on the default adapter.

#include "platform/d3d8/d3d8.h"

// One X8R8G8B8 back buffer of width x height, discarded on present; a depth buffer of
// depthFormat unless that is D3DFMT_UNKNOWN.
D3DPRESENT_PARAMETERS PresentParameters(UINT width, UINT height, D3DFORMAT depthFormat,
                                        BOOL windowed);

// One 640 x 480 X8R8G8B8 back buffer, discarded on present; a 16-bit depth buffer when asked.
D3DPRESENT_PARAMETERS TestPresentParameters(bool depth, BOOL windowed);

// A device on adapter 0 of the HAL type; what CreateDevice returned. The parameters are the
// device's to update, as CreateDevice's are.
HRESULT CreateHalDevice(IDirect3D8* d3d, D3DPRESENT_PARAMETERS& parameters,
                        IDirect3DDevice8** device,
                        DWORD behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING,
                        HWND focusWindow = nullptr);
