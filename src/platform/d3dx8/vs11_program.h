#pragma once
// A vs.1.1 token stream decoded into instruction records, checked once so that the interpreter
// (and any other reader) can walk it without re-validating every token.

#include <cstddef>
#include <cstdint>

#include "platform/d3d8/vs11_tokens.h"
#include "platform/os/win_types.h"

struct Vs11Operand {
  std::uint32_t type = 0;                     // vs11::RegisterType
  std::uint32_t number = 0;                   // register number (the offset n of c[a0.x + n])
  unsigned mask = vs11::kMaskAll;             // destinations only
  unsigned swizzle = vs11::kSwizzleIdentity;  // sources only
  bool negate = false;
  bool relative = false;
};

struct Vs11Instruction {
  std::uint32_t opcode = vs11::kNop;
  Vs11Operand dest;
  Vs11Operand src[3];
  int sourceCount = 0;
  float defValue[4] = {};  // def only
};

// vs.1.1 allows 128 instruction slots; a macro counts as its expansion's length.
constexpr int kVs11MaxSlots = 128;
// More records than slots never decode from a valid program (def and nop take a record each).
constexpr int kVs11MaxInstructions = 256;

struct Vs11Program {
  std::uint32_t version = 0;
  int count = 0;
  Vs11Instruction instructions[kVs11MaxInstructions];
};

// Decodes tokens[0..tokenCount) up to the end token. Fails with E_FAIL on a missing version or
// end token, an unknown opcode, a truncated instruction, a register out of range or of a type
// the position does not allow, or more instructions than the program can hold.
HRESULT Vs11Decode(const std::uint32_t* tokens, std::size_t tokenCount, Vs11Program& program);

// Instruction slots an opcode takes (its macro expansion's length).
int Vs11SlotCount(std::uint32_t opcode);
