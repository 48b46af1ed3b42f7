#pragma once
// Reading the two token lists CreateVertexShader receives: the vertex declaration (which stream
// bytes feed which input register) and the length of a vs.1.1 function. Neither reader trusts
// the list to end: both stop at a fixed bound and report failure.

#include <cstddef>

#include "platform/d3d8/d3d8_types.h"

struct VertexElement {
  DWORD stream = 0;
  DWORD inputRegister = 0;  // v0-v15
  DWORD type = D3DVSDT_FLOAT3;
  UINT offset = 0;  // bytes from the start of the vertex in its stream
};

constexpr int kMaxVertexElements = 16;
constexpr std::size_t kMaxDeclarationTokens = 256;
constexpr std::size_t kMaxFunctionTokens = 16384;

struct VertexDeclaration {
  VertexElement elements[kMaxVertexElements];
  int elementCount = 0;
  UINT streamStride[16] = {};  // bytes per vertex the declaration lays out in each stream
  std::size_t tokenCount = 0;  // tokens read, D3DVSD_END included
};

// Parses a declaration up to D3DVSD_END. Fails (D3DERR_INVALIDCALL) on a null list, a missing
// end, an unknown token or data type, a register past v15 or declared twice, or data before any
// stream token.
HRESULT ParseVertexDeclaration(const DWORD* tokens, VertexDeclaration& out);

// Number of tokens of a vs.1.1 function, from its version token to its end token inclusive,
// walking instruction by instruction (so a def's float that happens to look like the end token
// is not taken for it); 0 when the list does not start with a vertex-shader version, holds an
// opcode vs.1.1 lacks, or does not end within kMaxFunctionTokens.
std::size_t VertexShaderFunctionLength(const DWORD* tokens);
