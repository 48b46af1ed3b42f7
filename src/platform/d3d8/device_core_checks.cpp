/*
 * Judges calls from their arguments, the caps and surface descriptions alone, keeping nothing
 * between calls. The checks answer D3D_OK or D3DERR_INVALIDCALL, except VerticesInside, which
 * returns a bool. ReadVertexShader also hands back what it parsed, and DepthStencilSurfaceDesc
 * sets the usage flag that CheckRenderTargets later demands of a depth surface. The binding checks
 * accept a null `given` as an unbinding.
 */
#include "platform/d3d8/device_core_checks.h"

HRESULT CheckPresentParameters(const D3DPRESENT_PARAMETERS* p) {
  // The null test comes first because the other tests read through `p`. The depth format is looked
  // at only when an automatic depth buffer is asked for.
  if (p == nullptr || p->BackBufferWidth == 0 || p->BackBufferHeight == 0 ||
      FormatBitsPerPixel(p->BackBufferFormat) == 0 || IsDepthFormat(p->BackBufferFormat) ||
      (p->EnableAutoDepthStencil && !IsDepthFormat(p->AutoDepthStencilFormat))) {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT CheckBackBufferRequest(UINT index, D3DBACKBUFFER_TYPE type, const void* out) {
  return out != nullptr && index == 0 && type == D3DBACKBUFFER_TYPE_MONO ? D3D_OK
                                                                         : D3DERR_INVALIDCALL;
}

HRESULT CheckTextureCreation(const D3DCAPS8& caps, UINT width, UINT height, DWORD usage,
                             D3DFORMAT format, D3DPOOL pool) {
  // The limits are inclusive: with a MaxTextureWidth of 2048, a width of 2048 passes and 2049
  // fails.
  if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight ||
      FormatBitsPerPixel(format) == 0 || IsDepthFormat(format)) {
    return D3DERR_INVALIDCALL;
  }
  if ((usage & D3DUSAGE_RENDERTARGET) != 0 && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT CheckVertexBufferCreation(UINT length, DWORD fvf) {
  // An `fvf` of 0 ties the buffer to no format, so any length but 0 will do. D3DFVF_XYZ, three
  // floats, needs at least 12 bytes.
  if (length == 0 || (fvf != 0 && length < FvfVertexSize(fvf))) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT CheckIndexBufferCreation(const D3DCAPS8& caps, UINT length, D3DFORMAT format) {
  // DeviceCapsTable reports a MaxVertexIndex of exactly 0xFFFF, so under that table D3DFMT_INDEX32
  // is refused.
  const bool known =
      format == D3DFMT_INDEX16 || (format == D3DFMT_INDEX32 && caps.MaxVertexIndex > 0xFFFF);
  return length != 0 && known ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT CheckDepthStencilCreation(const D3DCAPS8& caps, UINT width, UINT height, D3DFORMAT format) {
  if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight ||
      !IsDepthFormat(format)) {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

D3DSURFACE_DESC DepthStencilSurfaceDesc(D3DFORMAT format, UINT width, UINT height,
                                        D3DMULTISAMPLE_TYPE multiSample) {
  // The values are matched to the fields by position, so their order must follow D3DSURFACE_DESC.
  return D3DSURFACE_DESC{format,
                         D3DRTYPE_SURFACE,
                         D3DUSAGE_DEPTHSTENCIL,
                         D3DPOOL_DEFAULT,
                         FormatLevelSize(format, width, height),
                         multiSample,
                         width,
                         height};
}

HRESULT ReadVertexShader(const DWORD* declaration, const DWORD* function, VertexShaderTokens& out) {
  if (FAILED(ParseVertexDeclaration(declaration, out.declaration))) return D3DERR_INVALIDCALL;
  // A declaration alone is enough. functionLength is not written here, so it keeps the 0 it starts
  // with in a fresh VertexShaderTokens.
  if (function == nullptr) return D3D_OK;
  out.functionLength = VertexShaderFunctionLength(function);
  return out.functionLength != 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT CheckTextureStage(DWORD stage, const void* given, const void* ours) {
  return stage < kMaxTextureStages && (given == nullptr || ours != nullptr) ? D3D_OK
                                                                            : D3DERR_INVALIDCALL;
}

HRESULT CheckStreamSource(const D3DCAPS8& caps, UINT stream, const void* given, const void* ours,
                          UINT stride) {
  if (stream >= caps.MaxStreams) return D3DERR_INVALIDCALL;
  // Unbinding ignores the stride, so a stride of 0 is fine here, but the stream number must still
  // be in range.
  if (given == nullptr) return D3D_OK;
  return ours != nullptr && stride > 0 && stride <= caps.MaxStreamStride ? D3D_OK
                                                                         : D3DERR_INVALIDCALL;
}

HRESULT CheckIndices(const void* given, const void* ours) {
  return given == nullptr || ours != nullptr ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT CheckRenderTargets(const void* target, const D3DSURFACE_DESC* targetDesc, const void* depth,
                           const D3DSURFACE_DESC* depthDesc, const D3DSURFACE_DESC& current) {
  if (target != nullptr &&
      (targetDesc == nullptr || (targetDesc->Usage & D3DUSAGE_RENDERTARGET) == 0)) {
    return D3DERR_INVALIDCALL;
  }
  if (depth != nullptr &&
      (depthDesc == nullptr || (depthDesc->Usage & D3DUSAGE_DEPTHSTENCIL) == 0)) {
    return D3DERR_INVALIDCALL;
  }
  // A depth buffer smaller than the target cannot serve it.
  const D3DSURFACE_DESC& drawn = targetDesc != nullptr ? *targetDesc : current;
  // Without a new target the size is measured against `current`. A 640x480 depth surface fails for
  // an 800x600 target, while a larger one passes.
  if (depthDesc != nullptr &&
      (depthDesc->Width < drawn.Width || depthDesc->Height < drawn.Height)) {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT CheckClear(DWORD rectCount, const D3DRECT* rects, DWORD flags, float z, bool hasDepth) {
  if ((rectCount != 0) != (rects != nullptr)) return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && !hasDepth) return D3DERR_INVALIDCALL;
  // Written as a negated range so that a NaN, which fails both comparisons, is refused too. It
  // applies even when `flags` asks for no depth clear.
  if (!(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

bool VerticesInside(std::uint64_t first, std::uint64_t count, UINT stride, std::uint64_t bytes) {
  // The end is exclusive: first 10, count 4 and stride 20 need 14 * 20 = 280 bytes, so a buffer of
  // 280 passes and one of 279 fails.
  return (first + count) * stride <= bytes;
}
