#pragma once
// The one caps table: what this program's device can do. The GL device answers with it for the
// limits its context reports; the trace device's default adapter answers with it for fixed
// limits, so tests meet the device that ships unless they configure another.

#include "platform/d3d8/d3d8_types.h"

// The figures a context decides; everything else in the table is the device's own.
struct DeviceLimits {
  DWORD maxTextureSize = 2048;  // on a side, for textures, targets and depth surfaces
  DWORD maxAnisotropy = 1;      // 1: no anisotropic filtering
};

// Two blend stages and two textures at once, one light, one stream of up to 255-byte vertices,
// 16-bit indices, vs.1.1 with 96 constants, points one pixel wide, hardware transform.
D3DCAPS8 DeviceCapsTable(const DeviceLimits& limits);
