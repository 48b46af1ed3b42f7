#pragma once
// The vs.1.1 binary token format: the stream the assembler writes, the GL back end translates
// and the CPU interpreter runs. A program is a version token, then instructions (an instruction
// token followed by its destination and source parameter tokens), optional comment blocks, and
// the end token. vs.1.1 instruction tokens carry no length, so a reader takes the operand count
// from the opcode (OperandCount below).
//
// Instruction token:   bits 0-15 opcode; other bits zero.
// Comment token:       low 16 bits 0xFFFE, bits 16-30 the number of DWORDs of text that follow.
// Destination token:   bit 31 set; bits 0-12 register number; bits 16-19 write mask (x y z w);
//                      bits 28-30 register type.
// Source token:        bit 31 set; bits 0-12 register number; bit 13 relative (c[a0.x + n]);
//                      bits 16-23 swizzle, two bits per result component (x in 16-17 ...);
//                      bits 24-27 modifier (1 = negate); bits 28-30 register type.
// def:                 instruction token, destination token (a constant), four raw floats.

#include <cstdint>
#include <cstring>

namespace vs11 {

using Token = std::uint32_t;

constexpr Token kVersionToken = 0xFFFE0101u;  // vertex shader, version 1.1
constexpr Token kEndToken = 0x0000FFFFu;
constexpr Token kVertexShaderVersionPrefix = 0xFFFE0000u;

// Instruction opcodes.
enum Opcode : std::uint32_t {
  kNop = 0,
  kMov = 1,
  kAdd = 2,
  kSub = 3,
  kMad = 4,
  kMul = 5,
  kRcp = 6,
  kRsq = 7,
  kDp3 = 8,
  kDp4 = 9,
  kMin = 10,
  kMax = 11,
  kSlt = 12,
  kSge = 13,
  kExp = 14,
  kLog = 15,
  kLit = 16,
  kDst = 17,
  kLrp = 18,  // not a vs.1.1 instruction; listed so a reader can reject it by name
  kFrc = 19,
  kM4x4 = 20,
  kM4x3 = 21,
  kM3x4 = 22,
  kM3x3 = 23,
  kM3x2 = 24,
  kExpp = 78,
  kLogp = 79,
  kDef = 81,
  kComment = 0xFFFE,
  kEnd = 0xFFFF,
};

// Register types (bits 28-30 of a parameter token).
enum RegisterType : std::uint32_t {
  kRegTemp = 0,       // r0-r11
  kRegInput = 1,      // v0-v15
  kRegConst = 2,      // c0-c95
  kRegAddress = 3,    // a0
  kRegRastOut = 4,    // oPos (0), oFog (1), oPts (2)
  kRegAttrOut = 5,    // oD0 (0), oD1 (1)
  kRegTexCrdOut = 6,  // oT0-oT7
};

// Register numbers of the rasterizer outputs.
enum RastOut : std::uint32_t { kRastPosition = 0, kRastFog = 1, kRastPointSize = 2 };

// vs.1.1 register file sizes.
constexpr unsigned kTempCount = 12;
constexpr unsigned kInputCount = 16;
constexpr unsigned kConstCount = 96;
constexpr unsigned kAddressCount = 1;
constexpr unsigned kColorOutCount = 2;
constexpr unsigned kTexCoordOutCount = 8;

// Field layout.
constexpr Token kParamBit = 0x80000000u;
constexpr Token kRegNumMask = 0x00001FFFu;
constexpr unsigned kRegTypeShift = 28;
constexpr Token kRegTypeMask = 0x70000000u;
constexpr unsigned kWriteMaskShift = 16;
constexpr Token kWriteMaskBits = 0x000F0000u;
constexpr unsigned kSwizzleShift = 16;
constexpr Token kSwizzleBits = 0x00FF0000u;
constexpr unsigned kSourceModShift = 24;
constexpr Token kSourceModBits = 0x0F000000u;
constexpr Token kSourceModNegate = 1u;
constexpr Token kRelativeBit = 0x00002000u;
constexpr Token kOpcodeMask = 0x0000FFFFu;
constexpr unsigned kCommentSizeShift = 16;
constexpr Token kCommentSizeMask = 0x7FFF0000u;

// Write-mask bits (already shifted into place by EncodeDest's mask argument: x=1 y=2 z=4 w=8).
constexpr unsigned kMaskX = 1, kMaskY = 2, kMaskZ = 4, kMaskW = 8, kMaskAll = 15;

// A swizzle is four 2-bit component selectors, result x in bits 0-1; identity .xyzw = 0xE4.
constexpr unsigned kSwizzleIdentity = 0xE4;
constexpr unsigned MakeSwizzle(unsigned x, unsigned y, unsigned z, unsigned w) {
  return (x & 3) | ((y & 3) << 2) | ((z & 3) << 4) | ((w & 3) << 6);
}
constexpr unsigned ReplicateSwizzle(unsigned c) { return MakeSwizzle(c, c, c, c); }

// ---- encoding ----

constexpr Token EncodeInstruction(std::uint32_t opcode) { return opcode & kOpcodeMask; }

constexpr Token EncodeDest(std::uint32_t type, std::uint32_t number, unsigned mask = kMaskAll) {
  return kParamBit | ((type << kRegTypeShift) & kRegTypeMask) | (number & kRegNumMask) |
         ((Token(mask) << kWriteMaskShift) & kWriteMaskBits);
}

constexpr Token EncodeSource(std::uint32_t type, std::uint32_t number,
                             unsigned swizzle = kSwizzleIdentity, bool negate = false,
                             bool relative = false) {
  return kParamBit | ((type << kRegTypeShift) & kRegTypeMask) | (number & kRegNumMask) |
         ((Token(swizzle) << kSwizzleShift) & kSwizzleBits) |
         (negate ? (kSourceModNegate << kSourceModShift) : 0u) | (relative ? kRelativeBit : 0u);
}

constexpr Token EncodeComment(std::uint32_t dwordCount) {
  return kComment | ((dwordCount << kCommentSizeShift) & kCommentSizeMask);
}

inline Token FloatBits(float f) {
  Token t;
  std::memcpy(&t, &f, sizeof t);
  return t;
}
inline float BitsFloat(Token t) {
  float f;
  std::memcpy(&f, &t, sizeof f);
  return f;
}

// ---- decoding ----

constexpr std::uint32_t OpcodeOf(Token t) { return t & kOpcodeMask; }
constexpr bool IsComment(Token t) { return OpcodeOf(t) == kComment; }
constexpr std::uint32_t CommentLength(Token t) {
  return (t & kCommentSizeMask) >> kCommentSizeShift;
}
constexpr bool IsParameter(Token t) { return (t & kParamBit) != 0; }
constexpr std::uint32_t RegisterTypeOf(Token t) { return (t & kRegTypeMask) >> kRegTypeShift; }
constexpr std::uint32_t RegisterNumberOf(Token t) { return t & kRegNumMask; }
constexpr unsigned WriteMaskOf(Token t) { return (t & kWriteMaskBits) >> kWriteMaskShift; }
constexpr unsigned SwizzleOf(Token t) { return (t & kSwizzleBits) >> kSwizzleShift; }
// Which source component feeds result component i (0..3).
constexpr unsigned SwizzleComponent(Token t, unsigned i) { return (SwizzleOf(t) >> (2 * i)) & 3; }
constexpr std::uint32_t SourceModifierOf(Token t) {
  return (t & kSourceModBits) >> kSourceModShift;
}
constexpr bool IsNegated(Token t) { return SourceModifierOf(t) == kSourceModNegate; }
constexpr bool IsRelative(Token t) { return (t & kRelativeBit) != 0; }

constexpr bool IsVertexShaderVersion(Token t) {
  return (t & 0xFFFF0000u) == kVertexShaderVersionPrefix;
}
constexpr unsigned VersionMajor(Token t) { return (t >> 8) & 0xFF; }
constexpr unsigned VersionMinor(Token t) { return t & 0xFF; }

// Operands after the instruction token (destination + sources) of every vs.1.1 opcode; -1 for
// an opcode vs.1.1 does not have. def is special: one destination and four raw floats follow,
// reported here as 5 tokens.
constexpr int OperandCount(std::uint32_t opcode) {
  switch (opcode) {
    case kNop: return 0;
    case kMov:
    case kRcp:
    case kRsq:
    case kExp:
    case kLog:
    case kLit:
    case kFrc:
    case kExpp:
    case kLogp: return 2;
    case kAdd:
    case kSub:
    case kMul:
    case kDp3:
    case kDp4:
    case kMin:
    case kMax:
    case kSlt:
    case kSge:
    case kDst:
    case kM4x4:
    case kM4x3:
    case kM3x4:
    case kM3x3:
    case kM3x2: return 3;
    case kMad: return 4;
    case kDef: return 5;
    default: return -1;
  }
}

// Number of consecutive matrix rows (constant registers) a macro reads from its second source,
// and the number of result components it writes; 0 for non-macros.
constexpr unsigned MacroRows(std::uint32_t opcode) {
  switch (opcode) {
    case kM4x4: return 4;
    case kM4x3: return 3;
    case kM3x4: return 4;
    case kM3x3: return 3;
    case kM3x2: return 2;
    default: return 0;
  }
}
// Components of each row dot product: 4 for m4xN, 3 for m3xN.
constexpr unsigned MacroWidth(std::uint32_t opcode) {
  switch (opcode) {
    case kM4x4:
    case kM4x3: return 4;
    case kM3x4:
    case kM3x3:
    case kM3x2: return 3;
    default: return 0;
  }
}

// Lower-case assembly mnemonic, or nullptr.
constexpr const char* Mnemonic(std::uint32_t opcode) {
  switch (opcode) {
    case kNop: return "nop";
    case kMov: return "mov";
    case kAdd: return "add";
    case kSub: return "sub";
    case kMad: return "mad";
    case kMul: return "mul";
    case kRcp: return "rcp";
    case kRsq: return "rsq";
    case kDp3: return "dp3";
    case kDp4: return "dp4";
    case kMin: return "min";
    case kMax: return "max";
    case kSlt: return "slt";
    case kSge: return "sge";
    case kExp: return "exp";
    case kLog: return "log";
    case kLit: return "lit";
    case kDst: return "dst";
    case kFrc: return "frc";
    case kM4x4: return "m4x4";
    case kM4x3: return "m4x3";
    case kM3x4: return "m3x4";
    case kM3x3: return "m3x3";
    case kM3x2: return "m3x2";
    case kExpp: return "expp";
    case kLogp: return "logp";
    case kDef: return "def";
    default: return nullptr;
  }
}

}  // namespace vs11
