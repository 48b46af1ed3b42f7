#pragma once
// How many vertices (or indices) a draw of `primitiveCount` primitives of `type` reads.

#include "platform/d3d8/d3d8_types.h"

constexpr UINT PrimitiveVertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount) {
  if (primitiveCount == 0) return 0;
  switch (type) {
    case D3DPT_POINTLIST: return primitiveCount;
    case D3DPT_LINELIST: return 2 * primitiveCount;
    case D3DPT_LINESTRIP: return primitiveCount + 1;
    case D3DPT_TRIANGLELIST: return 3 * primitiveCount;
    case D3DPT_TRIANGLESTRIP: return primitiveCount + 2;
    case D3DPT_TRIANGLEFAN: return primitiveCount + 2;
    default: return 0;
  }
}
