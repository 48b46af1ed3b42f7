#pragma once
// The math Mat4 and the device's D3DMATRIX share one layout (16 row-major floats); these copy
// between them for SetTransform and GetTransform.

#include <cstring>

#include "math/matrix.h"
#include "platform/d3d8/d3d8.h"

inline D3DMATRIX ToDeviceMatrix(const Mat4& m) {
    D3DMATRIX d;
    std::memcpy(d.m, m.m, sizeof d.m);
    return d;
}

inline Mat4 FromDeviceMatrix(const D3DMATRIX& d) {
    Mat4 m;
    std::memcpy(m.m, d.m, sizeof m.m);
    return m;
}

// The device's current transform of `kind` as a Mat4.
inline Mat4 DeviceTransform(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE kind) {
    D3DMATRIX d{};
    device->GetTransform(kind, &d);
    return FromDeviceMatrix(d);
}

inline void SetDeviceTransform(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE kind, const Mat4& m) {
    D3DMATRIX d = ToDeviceMatrix(m);
    device->SetTransform(kind, &d);
}
