#pragma once
// Result codes of the D3DX operations beyond the common ones of win_types.h.

#include "platform/os/win_types.h"

// The input (image bytes or shader text) is not something the operation can read.
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);
