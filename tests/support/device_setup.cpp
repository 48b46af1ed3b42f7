/*
 * Builds Direct3D 8 present parameters and passes them to CreateDevice, with TestPresentParameters
 * as a fixed-size shorthand for PresentParameters.
 */
#include "support/device_setup.h"

D3DPRESENT_PARAMETERS PresentParameters(UINT width, UINT height, D3DFORMAT depthFormat,
                                        BOOL windowed) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = windowed;
  // The structure starts zeroed, so for D3DFMT_UNKNOWN the automatic depth buffer stays off and
  // its format is left at 0.
  if (depthFormat != D3DFMT_UNKNOWN) {
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = depthFormat;
  }
  return p;
}

D3DPRESENT_PARAMETERS TestPresentParameters(bool depth, BOOL windowed) {
  return PresentParameters(640, 480, depth ? D3DFMT_D16 : D3DFMT_UNKNOWN, windowed);
}

HRESULT CreateHalDevice(IDirect3D8* d3d, D3DPRESENT_PARAMETERS& parameters,
                        IDirect3DDevice8** device, DWORD behaviour, HWND focusWindow) {
  return d3d->CreateDevice(0, D3DDEVTYPE_HAL, focusWindow, behaviour, &parameters, device);
}
