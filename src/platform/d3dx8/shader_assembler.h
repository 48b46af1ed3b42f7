#pragma once
// The vs.1.1 assembler: shader text in, vs.1.1 tokens out.
//
// Accepted text: a `vs.1.1` (or `vs.1.0`) header first, then one statement per line.
//   instructions  mov add sub mul mad dp3 dp4 rcp rsq min max slt sge exp expp log logp lit dst
//                 frc nop, and the macros m4x4 m4x3 m3x4 m3x3 m3x2
//   def cN, a, b, c, d     a constant, kept in the token stream
//   dcl_...                accepted and ignored: the register layout comes from the vertex
//                          declaration given to CreateVertexShader
//   registers     r0-r11, v0-v15, c0-c95, c[a0.x + n] (also c[n + a0.x], c[a0.x]), a0 (only as
//                 `mov a0.x, ...`), oPos, oD0, oD1, oT0-oT7, oFog, oPts
//   modifiers     write masks (.x .xy .xz ... in xyzw order), swizzles of one to four
//                 components (a short swizzle repeats its last component), a leading `-`
//   comments      `;` or `//` to the end of the line, and /* ... */
// Mnemonics and register names are not case sensitive. Each instruction may read at most one
// distinct constant register and one distinct input register, and the program holds at most
// 128 instruction slots, as vs.1.1 requires.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx8/d3dx8_buffer.h"
#include "platform/os/win_types.h"

// Assembles text[0..length). On failure returns D3DXERR_INVALIDDATA, leaves tokens empty and
// sets error to "line N: what is wrong".
HRESULT Vs11Assemble(const char* text, std::size_t length, std::vector<std::uint32_t>& tokens,
                     std::string& error);

// flags are ignored. constants (when asked for) receives nullptr: def constants stay in the
// code. compiledShader receives the tokens; errors (when asked for) the error text on failure.
HRESULT D3DXAssembleShader(const void* source, UINT sourceLength, DWORD flags,
                           ID3DXBuffer** constants, ID3DXBuffer** compiledShader,
                           ID3DXBuffer** errors);
