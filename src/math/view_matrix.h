#pragma once
// The camera's left-handed look-at matrix.

#include "math/matrix.h"
#include "math/vector_types.h"
#include "platform/os/win_types.h"

// Keeps the view direction exact and re-orthogonalises up. Returns S_OK, or E_INVALIDARG with
// out left as the identity when eye == target or no usable up direction exists.
HRESULT ViewMatrixLookAt(Mat4& out, const Vec3& eye, const Vec3& target, const Vec3& up);
