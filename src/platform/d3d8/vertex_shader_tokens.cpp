/*
 * Walks two kinds of shader token list, each ended by its own end token. The declaration parser is
 * a small state machine: a stream token selects the current stream, and later data tokens append
 * elements to it while that stream's running stride supplies their offsets. The function measurer
 * only hops from instruction to instruction using the operand counts in vs11. Both give up at a
 * fixed index bound.
 */
#include "platform/d3d8/vertex_shader_tokens.h"

#include "platform/d3d8/vs11_tokens.h"

HRESULT ParseVertexDeclaration(const DWORD* tokens, VertexDeclaration& out) {
  // Clearing first means a failed parse leaves tokenCount at 0, though elements read before the
  // failure stay in out.
  out = VertexDeclaration{};
  if (tokens == nullptr) return D3DERR_INVALIDCALL;
  bool haveStream = false;
  DWORD stream = 0;
  bool registerUsed[16] = {};
  for (std::size_t i = 0; i < kMaxDeclarationTokens; ++i) {
    const DWORD token = tokens[i];
    if (token == D3DVSD_END()) {
      out.tokenCount = i + 1;
      return D3D_OK;
    }
    const DWORD kind = (token & D3DVSD_TOKENTYPEMASK) >> D3DVSD_TOKENTYPESHIFT;
    switch (kind) {
      case D3DVSD_TOKEN_NOP:
        if (token != 0) return D3DERR_INVALIDCALL;
        break;
      case D3DVSD_TOKEN_STREAM:
        stream = token & D3DVSD_STREAMNUMBERMASK;
        haveStream = true;
        break;
      case D3DVSD_TOKEN_STREAMDATA: {
        if (!haveStream) return D3DERR_INVALIDCALL;
        if ((token >> D3DVSD_DATALOADTYPESHIFT) & 1u) {  // skip: DWORDs of unused data
          out.streamStride[stream] += 4 * ((token & D3DVSD_SKIPCOUNTMASK) >> D3DVSD_SKIPCOUNTSHIFT);
          break;
        }
        const DWORD type = (token & D3DVSD_DATATYPEMASK) >> D3DVSD_DATATYPESHIFT;
        const DWORD reg = token & D3DVSD_VERTEXREGMASK;
        const UINT size = VertexDeclTypeSize(type);
        if (size == 0 || reg >= 16 || registerUsed[reg]) return D3DERR_INVALIDCALL;
        if (out.elementCount >= kMaxVertexElements) return D3DERR_INVALIDCALL;
        registerUsed[reg] = true;
        VertexElement& e = out.elements[out.elementCount++];
        e.stream = stream;
        e.inputRegister = reg;
        e.type = type;
        // The stride so far is the next free byte: a FLOAT3 followed by a D3DCOLOR gets offsets 0
        // and 12 and leaves a stride of 16.
        e.offset = out.streamStride[stream];
        out.streamStride[stream] += size;
        break;
      }
      case D3DVSD_TOKEN_CONSTMEM: {
        // Constants loaded by the declaration: the count of 4-float values follows, and they
        // are skipped here (the callers set constants with SetVertexShaderConstant).
        const DWORD count = (token & D3DVSD_CONSTCOUNTMASK) >> D3DVSD_CONSTCOUNTSHIFT;
        // Lands on the last data token, and the loop's ++i then steps past it: count 2 at index 5
        // gives 13, so reading resumes at 14.
        i += 4 * count;
        if (i >= kMaxDeclarationTokens) return D3DERR_INVALIDCALL;
        break;
      }
      default: return D3DERR_INVALIDCALL;
    }
  }
  return D3DERR_INVALIDCALL;
}

std::size_t VertexShaderFunctionLength(const DWORD* tokens) {
  if (tokens == nullptr || !vs11::IsVertexShaderVersion(tokens[0])) return 0;
  std::size_t i = 1;
  while (i < kMaxFunctionTokens) {
    const DWORD token = tokens[i];
    if (token == vs11::kEndToken) return i + 1;
    if (vs11::IsComment(token)) {
      i += 1 + vs11::CommentLength(token);
      continue;
    }
    const int operands = vs11::OperandCount(vs11::OpcodeOf(token));
    if (operands < 0) return 0;
    // One for the instruction token itself, so a mad moves on 5 tokens and a def 6.
    i += 1 + static_cast<std::size_t>(operands);
  }
  return 0;
}
