#pragma once
// Translation of a decoded vs.1.1 program into a GLSL 3.30 vertex shader. Input register vN is
// attribute location N; constants are the uniform array c[96]; the outputs feed the fragment
// stage as vD0, vD1 (colours, saturated), vT0, vT1 (texture coordinates) and vFogDepth, and
// oPos is turned from Direct3D clip space (depth 0..w, y up in an image stored top row first)
// into OpenGL's.

#include <string>

#include "platform/d3d8/vertex_shader_tokens.h"
#include "platform/d3dx8/vs11_program.h"

std::string TranslateVs11ToGlsl(const Vs11Program& program, const VertexDeclaration& declaration);
