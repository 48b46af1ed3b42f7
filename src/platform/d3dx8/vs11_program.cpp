/*
 * Turns a vs.1.1 token stream into instruction records and refuses malformed input on the way.
 * Vs11Decode walks the tokens with one cursor, charges each opcode to the slot budget through
 * Vs11SlotCount and passes operand tokens to DecodeDest and DecodeSource, which share
 * RegisterInRange. The caller's program is filled in place, so after E_FAIL it can still hold the
 * records decoded up to that point; rely on it only after S_OK.
 */
#include "platform/d3dx8/vs11_program.h"

using namespace vs11;

namespace {

// Vs11Decode also asks about a macro's last row: an m4x4 whose matrix starts at c92 reaches c95
// and passes, one starting at c93 would need c96 and fails.
bool RegisterInRange(std::uint32_t type, std::uint32_t number) {
  switch (type) {
    case kRegTemp: return number < kTempCount;
    case kRegInput: return number < kInputCount;
    case kRegConst: return number < kConstCount;
    case kRegAddress: return number < kAddressCount;
    case kRegRastOut: return number <= kRastPointSize;
    case kRegAttrOut: return number < kColorOutCount;
    case kRegTexCrdOut: return number < kTexCoordOutCount;
    default: return false;
  }
}

bool DecodeDest(std::uint32_t token, std::uint32_t opcode, Vs11Operand& out) {
  if (!IsParameter(token)) return false;
  out.type = RegisterTypeOf(token);
  out.number = RegisterNumberOf(token);
  out.mask = WriteMaskOf(token);
  if (out.mask == 0) return false;
  if (!RegisterInRange(out.type, out.number)) return false;
  // def may write a constant, which the switch below refuses for the other opcodes, so it is
  // settled first.
  if (opcode == kDef) return out.type == kRegConst;
  switch (out.type) {
    case kRegTemp:
    case kRegRastOut:
    case kRegAttrOut:
    case kRegTexCrdOut: return true;
    // mov a0.x passes; mov a0.xy and add a0.x do not.
    case kRegAddress: return opcode == kMov && out.mask == kMaskX;
    default: return false;  // inputs and constants are read-only
  }
}

bool DecodeSource(std::uint32_t token, Vs11Operand& out) {
  if (!IsParameter(token)) return false;
  out.type = RegisterTypeOf(token);
  out.number = RegisterNumberOf(token);
  out.swizzle = SwizzleOf(token);
  const std::uint32_t modifier = SourceModifierOf(token);
  if (modifier > kSourceModNegate) return false;
  out.negate = modifier == kSourceModNegate;
  out.relative = IsRelative(token);
  if (out.relative) return out.type == kRegConst;  // offset range is checked when it is read
  if (!RegisterInRange(out.type, out.number)) return false;
  // Output registers pass the range check too, but cannot be read, so the type is tested as well.
  return out.type == kRegTemp || out.type == kRegInput || out.type == kRegConst ||
         out.type == kRegAddress;
}

}  // namespace

// def and nop cost nothing, so the slot budget alone would not bound a program made of them;
// Vs11Decode limits the record count separately.
int Vs11SlotCount(std::uint32_t opcode) {
  switch (opcode) {
    case kDef:
    case kNop: return 0;
    case kM4x4:
    case kM3x4: return 4;
    case kM4x3:
    case kM3x3: return 3;
    case kM3x2: return 2;
    case kExp:
    case kLog: return 10;
    case kFrc: return 3;
    default: return 1;
  }
}

HRESULT Vs11Decode(const std::uint32_t* tokens, std::size_t tokenCount, Vs11Program& program) {
  program.count = 0;
  if (tokens == nullptr || tokenCount == 0 || !IsVertexShaderVersion(tokens[0]) ||
      VersionMajor(tokens[0]) != 1 || VersionMinor(tokens[0]) > 1)
    return E_FAIL;
  program.version = tokens[0];
  std::size_t at = 1;
  int slots = 0;
  while (at < tokenCount) {
    const std::uint32_t token = tokens[at++];
    if (token == kEndToken) return S_OK;
    if (IsComment(token)) {
      const std::size_t length = CommentLength(token);
      // Compared with what is left, not by adding to the cursor, so a huge length cannot wrap
      // round.
      if (length > tokenCount - at) return E_FAIL;
      at += length;
      continue;
    }
    if (IsParameter(token) || (token & ~kOpcodeMask) != 0) return E_FAIL;
    const std::uint32_t opcode = OpcodeOf(token);
    const int operands = OperandCount(opcode);
    if (operands < 0) return E_FAIL;
    if (static_cast<std::size_t>(operands) > tokenCount - at) return E_FAIL;
    // Must come before the record is addressed, as count is the index of the next free one.
    if (program.count >= kVs11MaxInstructions) return E_FAIL;
    slots += Vs11SlotCount(opcode);
    // 32 m4x4 at 4 slots each fill the 128 exactly; a further mov fails.
    if (slots > kVs11MaxSlots) return E_FAIL;

    Vs11Instruction& ins = program.instructions[program.count];
    // Clears what an earlier decode into the same program left in this record.
    ins = Vs11Instruction{};
    ins.opcode = opcode;
    if (opcode == kDef) {
      if (!DecodeDest(tokens[at], opcode, ins.dest)) return E_FAIL;
      for (int i = 0; i < 4; ++i) ins.defValue[i] = BitsFloat(tokens[at + 1 + i]);
    } else if (operands > 0) {
      if (!DecodeDest(tokens[at], opcode, ins.dest)) return E_FAIL;
      ins.sourceCount = operands - 1;
      for (int i = 0; i < ins.sourceCount; ++i)
        if (!DecodeSource(tokens[at + 1 + i], ins.src[i])) return E_FAIL;
      // a0 is read only through c[a0.x + n].
      for (int i = 0; i < ins.sourceCount; ++i)
        if (ins.src[i].type == kRegAddress) return E_FAIL;
      // A macro reads its matrix from consecutive registers; all of them must exist.
      if (MacroRows(opcode) != 0 && !ins.src[1].relative &&
          !RegisterInRange(ins.src[1].type, ins.src[1].number + MacroRows(opcode) - 1))
        return E_FAIL;
    }
    // Reached only when the whole instruction was accepted, so a refused one is not counted.
    at += operands;
    ++program.count;
  }
  return E_FAIL;  // no end token
}
