#pragma once
// Everything the program uses of the D3DX helpers: the code buffer, the vs.1.1 assembler,
// textures from file images and for render targets, and the matrix and vector functions.

#include "platform/d3dx8/d3dx8_buffer.h"
#include "platform/d3dx8/d3dx8_math.h"
#include "platform/d3dx8/d3dx8_results.h"
#include "platform/d3dx8/shader_assembler.h"
#include "platform/d3dx8/texture_from_file.h"
