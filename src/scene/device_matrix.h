#pragma once
// The math Mat4 and the device's D3DMATRIX share one layout (16 row-major floats); these read
// and set the device's transforms as Mat4s.

#include "math/matrix.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8_math.h"

inline D3DMATRIX ToDeviceMatrix(const Mat4& m) { return ToD3DMatrix(m); }
inline Mat4 FromDeviceMatrix(const D3DMATRIX& d) { return ToMat4(d); }

// The device's current transform of `kind` as a Mat4.
inline Mat4 DeviceTransform(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE kind) {
  D3DMATRIX d{};
  device->GetTransform(kind, &d);
  return ToMat4(d);
}

inline void SetDeviceTransform(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE kind,
                               const Mat4& m) {
  D3DMATRIX d = ToD3DMatrix(m);
  device->SetTransform(kind, &d);
}
