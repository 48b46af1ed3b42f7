#pragma once
// A CPU interpreter of vs.1.1 programs: runs one vertex through a decoded program with the
// register semantics of the vs.1.1 instruction set. Tests use it to check what a shader computes.

#include <cstdint>

#include "platform/d3dx8/vs11_program.h"

struct Vs11Machine {
  float input[vs11::kInputCount][4] = {};           // v0-v15
  float constant[vs11::kConstCount][4] = {};        // c0-c95 (def overrides on every run)
  float temp[vs11::kTempCount][4] = {};             // r0-r11, cleared by each run
  int address = 0;                                  // a0.x
  float position[4] = {};                           // oPos
  float color[vs11::kColorOutCount][4] = {};        // oD0, oD1
  float texcoord[vs11::kTexCoordOutCount][4] = {};  // oT0-oT7
  float fog = 0.0f;                                 // oFog
  float pointSize = 0.0f;                           // oPts
};

// Runs a decoded program on the machine's inputs and constants. Temporaries, a0 and the outputs
// are cleared first. A relative constant read outside c0-c95 gives (0, 0, 0, 0).
void Vs11Run(const Vs11Program& program, Vs11Machine& machine);

// Decodes and runs a token stream; E_FAIL when the tokens do not decode.
HRESULT Vs11RunTokens(const std::uint32_t* tokens, std::size_t tokenCount, Vs11Machine& machine);
