#pragma once
// The four vertex shaders, vs.1.1 assembly. Each reads the constant registers its draw sets.

#include <string>

std::string WaterfallShaderSource();  // shaders\WaterFall.vsh
const char* RiverShaderSource();      // shaders\River.vsh
const char* GrassShaderSource();      // shaders\grass.vsh
const char* BillboardShaderSource();  // shaders\BillBoard.vsh
