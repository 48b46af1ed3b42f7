#pragma once
// The argument checks every device makes of the calls that name its own objects (resources,
// targets, bindings) and of clears and draws, against the caps it reports. A device adds only
// what its own storage cannot hold; it never accepts what these refuse.

#include <cstddef>
#include <cstdint>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/vertex_shader_tokens.h"

// ---- the device ----
// What CreateDevice and Reset are given: a back buffer with sides and a colour format, and an
// automatic depth buffer, when asked for, of a depth format.
HRESULT CheckPresentParameters(const D3DPRESENT_PARAMETERS* p);
// A device has one back buffer, of the mono kind.
HRESULT CheckBackBufferRequest(UINT index, D3DBACKBUFFER_TYPE type, const void* out);

// ---- resources ----
// Sides of 1 to the caps' limits, a colour format with a known size, a render target only in
// the default pool.
HRESULT CheckTextureCreation(const D3DCAPS8& caps, UINT width, UINT height, DWORD usage,
                             D3DFORMAT format, D3DPOOL pool);
// A buffer made for an FVF holds at least one vertex of it.
HRESULT CheckVertexBufferCreation(UINT length, DWORD fvf);
// 16-bit indices; 32-bit ones where the caps index past 0xFFFF.
HRESULT CheckIndexBufferCreation(const D3DCAPS8& caps, UINT length, D3DFORMAT format);
HRESULT CheckDepthStencilCreation(const D3DCAPS8& caps, UINT width, UINT height, D3DFORMAT format);
// What a depth-stencil surface made by CreateDepthStencilSurface describes itself as.
D3DSURFACE_DESC DepthStencilSurfaceDesc(D3DFORMAT format, UINT width, UINT height,
                                        D3DMULTISAMPLE_TYPE multiSample);

// Both token lists of CreateVertexShader, as far as they could be read.
struct VertexShaderTokens {
  VertexDeclaration declaration;
  std::size_t functionLength = 0;  // 0 without a function
};
// A declaration that parses and, when given, a function that ends as a vs.1.1 function must.
// Its instructions the device decodes itself (the decoder lives a layer above this core), and
// refuses the shader when they do not decode.
HRESULT ReadVertexShader(const DWORD* declaration, const DWORD* function, VertexShaderTokens& out);

// ---- bindings ----
// `given` is what the caller passed; `ours` is it as the device's own kind of object (null when
// it is another device's, or nothing was passed).
HRESULT CheckTextureStage(DWORD stage, const void* given, const void* ours);
// A stream below the caps' MaxStreams; a bound buffer needs a stride of 1 to MaxStreamStride.
HRESULT CheckStreamSource(const D3DCAPS8& caps, UINT stream, const void* given, const void* ours,
                          UINT stride);
HRESULT CheckIndices(const void* given, const void* ours);
// A null target keeps `current`; a given one must be a render target, a given depth surface
// one at least as large as the target it serves.
HRESULT CheckRenderTargets(const void* target, const D3DSURFACE_DESC* targetDesc, const void* depth,
                           const D3DSURFACE_DESC* depthDesc, const D3DSURFACE_DESC& current);

// ---- clears and draws ----
// Rectangles given exactly when counted, a depth (or stencil) clear only with a depth surface,
// z in [0, 1].
HRESULT CheckClear(DWORD rectCount, const D3DRECT* rects, DWORD flags, float z, bool hasDepth);
// True when `count` vertices of `stride` bytes from vertex `first` lie inside `bytes`.
bool VerticesInside(std::uint64_t first, std::uint64_t count, UINT stride, std::uint64_t bytes);
