/*
 * Runs decoded vs.1.1 programs on the CPU, one vertex per call. Vs11Run resets the machine's
 * temporaries, address register and outputs, loads the def constants, then takes each instruction
 * through Execute, which computes a four-component result, and WriteDest, which stores the masked
 * part. The caller fills the input and constant registers beforehand and reads the outputs from
 * the same Vs11Machine afterwards.
 */
#include "platform/d3dx8/vs11_interpreter.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace vs11;

namespace {

struct F4 {
  float v[4];
};

const float kZero[4] = {0, 0, 0, 0};

// Returns a pointer into the machine, or to kZero for a register type that cannot be read, so
// callers need no null check.
const float* RegisterRead(const Vs11Machine& m, std::uint32_t type, std::uint32_t number,
                          bool relative) {
  switch (type) {
    case kRegTemp: return m.temp[number];
    case kRegInput: return m.input[number];
    case kRegConst: {
      // The sum is signed and wide so that a negative address does not wrap: c[a0.x + 5] with an
      // address of -7 gives -2, which is out of range and reads as zeros.
      long long index = number;
      if (relative) index += m.address;
      if (index < 0 || index >= static_cast<long long>(kConstCount)) return kZero;
      return m.constant[index];
    }
    default: return kZero;
  }
}

// rowOffset lets the matrix macros step through consecutive registers from the one named in the
// operand.
F4 ReadSource(const Vs11Machine& m, const Vs11Operand& op, unsigned rowOffset = 0) {
  const float* reg = RegisterRead(m, op.type, op.number + rowOffset, op.relative);
  F4 r;
  for (unsigned i = 0; i < 4; ++i) {
    // The swizzle packs two bits per component, x lowest: 0xE4 yields 0, 1, 2, 3, which leaves the
    // order unchanged, and 0xFF picks w four times.
    const float value = reg[(op.swizzle >> (2 * i)) & 3];
    r.v[i] = op.negate ? -value : value;
  }
  return r;
}

// A component is stored only if both the operand's mask and allowed have its bit; the others keep
// their earlier value.
void WriteDest(Vs11Machine& m, const Vs11Operand& op, const F4& value, unsigned allowed = 15) {
  const unsigned mask = op.mask & allowed;
  float* reg = nullptr;
  float scalarSink[4];
  switch (op.type) {
    case kRegTemp: reg = m.temp[op.number]; break;
    case kRegAttrOut: reg = m.color[op.number]; break;
    case kRegTexCrdOut: reg = m.texcoord[op.number]; break;
    case kRegRastOut:
      if (op.number == kRastPosition) {
        reg = m.position;
      } else {
        // oFog and oPts are scalars: their x component is the value.
        if (mask & kMaskX) (op.number == kRastFog ? m.fog : m.pointSize) = value.v[0];
        return;
      }
      break;
    case kRegAddress:
      // vs.1.1 loads the address register with the floor of the value.
      if (mask & kMaskX) {
        const float f = std::floor(value.v[0]);
        // NaN, infinite or huge values would not convert to int reliably, so they become 1 << 20,
        // far enough out that relative constant reads return zeros. An ordinary -0.5 becomes -1.
        m.address = std::isfinite(f) && std::fabs(f) < 1e9f ? static_cast<int>(f) : 1 << 20;
      }
      return;
    // Other destination types write into a local array that is dropped, so the loop below always
    // has somewhere to store.
    default: reg = scalarSink; break;
  }
  for (unsigned i = 0; i < 4; ++i)
    if (mask & (1u << i)) reg[i] = value.v[i];
}

F4 Splat(float f) { return F4{{f, f, f, f}}; }
float Dot3(const F4& a, const F4& b) { return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2]; }
float Dot4(const F4& a, const F4& b) { return Dot3(a, b) + a.v[3] * b.v[3]; }

constexpr float kInf = std::numeric_limits<float>::infinity();

// Computes the whole result without changing the machine; masking is left to WriteDest. Sources an
// instruction lacks stay zero.
F4 Execute(const Vs11Machine& m, const Vs11Instruction& ins) {
  F4 a{}, b{}, c{};
  if (ins.sourceCount > 0) a = ReadSource(m, ins.src[0]);
  // For a macro the second source is the first row of a matrix, read row by row in its own case
  // instead.
  if (ins.sourceCount > 1 && MacroRows(ins.opcode) == 0) b = ReadSource(m, ins.src[1]);
  if (ins.sourceCount > 2) c = ReadSource(m, ins.src[2]);
  F4 r{};
  switch (ins.opcode) {
    case kMov: r = a; break;
    case kAdd:
      for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] + b.v[i];
      break;
    case kSub:
      for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] - b.v[i];
      break;
    case kMul:
      for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] * b.v[i];
      break;
    case kMad:
      for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] * b.v[i] + c.v[i];
      break;
    case kMin:
      // The comparison is false when either side is NaN, so b is the result then; kMax behaves the
      // same way.
      for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] < b.v[i] ? a.v[i] : b.v[i];
      break;
    case kMax:
      for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] >= b.v[i] ? a.v[i] : b.v[i];
      break;
    case kSlt:
      for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] < b.v[i] ? 1.0f : 0.0f;
      break;
    case kSge:
      for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] >= b.v[i] ? 1.0f : 0.0f;
      break;
    case kDp3: r = Splat(Dot3(a, b)); break;
    case kDp4: r = Splat(Dot4(a, b)); break;
    case kFrc:
      // The result counts up from the floor, so negatives stay non-negative: -1.25 gives 0.75.
      for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] - std::floor(a.v[i]);
      break;
    case kRcp: {
      // Scalar instructions read the w of the swizzled source (the selected component of a
      // replicate swizzle).
      const float f = a.v[3];
      // Zero of either sign gives positive infinity, and exactly 1 is returned without a division.
      r = Splat(f == 1.0f ? 1.0f : (f == 0.0f ? kInf : 1.0f / f));
      break;
    }
    case kRsq: {
      // The sign is dropped before the root, so a negative source gives a number, not NaN: -4
      // gives 0.5.
      const float f = std::fabs(a.v[3]);
      r = Splat(f == 1.0f ? 1.0f : (f == 0.0f ? kInf : static_cast<float>(1.0 / std::sqrt(f))));
      break;
    }
    case kExp: r = Splat(static_cast<float>(std::exp2(static_cast<double>(a.v[3])))); break;
    case kLog: {
      const float f = std::fabs(a.v[3]);
      r = Splat(f == 0.0f ? -kInf : static_cast<float>(std::log2(static_cast<double>(f))));
      break;
    }
    // Gives the power of the whole part, the fraction, the full power and 1. For w = 2.5 that is
    // 4, 0.5, about 5.657 and 1.
    case kExpp: {
      const float w = a.v[3];
      const float whole = std::floor(w);
      r.v[0] = static_cast<float>(std::exp2(static_cast<double>(whole)));
      r.v[1] = w - whole;
      r.v[2] = static_cast<float>(std::exp2(static_cast<double>(w)));
      r.v[3] = 1.0f;
      break;
    }
    case kLogp: {
      const float f = std::fabs(a.v[3]);
      // These have no usable exponent and mantissa, so they skip frexp: zero gives the lowest
      // finite float, where kLog gives negative infinity, and infinity or NaN gives positive
      // infinity.
      if (f == 0.0f || !std::isfinite(f)) {
        const float low = f == 0.0f ? -std::numeric_limits<float>::max() : kInf;
        r = F4{{low, low, low, 1.0f}};
      } else {
        int exponent = 0;
        const float mantissa = std::frexp(f, &exponent);  // f = mantissa * 2^exponent, [0.5, 1)
        // frexp's mantissa lies in [0.5, 1), so one power of two moves over to bring it into [1,
        // 2). For 10, 0.625 * 2^4 becomes exponent 3 and mantissa 1.25.
        r.v[0] = static_cast<float>(exponent - 1);
        r.v[1] = mantissa * 2.0f;
        r.v[2] = static_cast<float>(std::log2(static_cast<double>(f)));
        r.v[3] = 1.0f;
      }
      break;
    }
    case kLit: {
      constexpr float kMaxPower = 127.9961f;
      // The exponent is held within plus or minus kMaxPower before it reaches pow.
      float power = a.v[3];
      if (power < -kMaxPower) power = -kMaxPower;
      if (power > kMaxPower) power = kMaxPower;
      r = F4{{1.0f, 0.0f, 0.0f, 1.0f}};
      // The specular term in z needs both x and y positive, so a surface facing away from the
      // light gets neither term, and pow never sees a zero or negative base.
      if (a.v[0] > 0.0f) {
        r.v[1] = a.v[0];
        if (a.v[1] > 0.0f)
          r.v[2] = static_cast<float>(std::pow(static_cast<double>(a.v[1]), power));
      }
      break;
    }
    // Builds a distance vector from (_, d*d, d*d, _) and (_, 1/d, _, 1/d): with d = 2, the inputs
    // 4, 4 and 0.5, 0.5 give (1, 2, 4, 0.5).
    case kDst: r = F4{{1.0f, a.v[1] * b.v[1], a.v[2], b.v[3]}}; break;
    case kM4x4:
    case kM4x3:
    case kM3x4:
    case kM3x3:
    case kM3x2: {
      const unsigned rows = MacroRows(ins.opcode);
      const bool four = MacroWidth(ins.opcode) == 4;
      for (unsigned row = 0; row < rows; ++row) {
        // Each row comes from the next register, and its dot product with the vector fills one
        // component of the result.
        const F4 matrixRow = ReadSource(m, ins.src[1], row);
        r.v[row] = four ? Dot4(a, matrixRow) : Dot3(a, matrixRow);
      }
      break;
    }
    default: break;
  }
  return r;
}

}  // namespace

// Input registers are left as the caller set them. A def overwrites the machine's own constant,
// which keeps that value after the run.
void Vs11Run(const Vs11Program& program, Vs11Machine& m) {
  std::memset(m.temp, 0, sizeof m.temp);
  m.address = 0;
  std::memset(m.position, 0, sizeof m.position);
  std::memset(m.color, 0, sizeof m.color);
  std::memset(m.texcoord, 0, sizeof m.texcoord);
  m.fog = 0.0f;
  m.pointSize = 0.0f;
  // def constants are in place before the first instruction runs.
  for (int i = 0; i < program.count; ++i) {
    const Vs11Instruction& ins = program.instructions[i];
    if (ins.opcode == kDef)
      std::memcpy(m.constant[ins.dest.number], ins.defValue, sizeof ins.defValue);
  }
  for (int i = 0; i < program.count; ++i) {
    const Vs11Instruction& ins = program.instructions[i];
    if (ins.opcode == kDef || ins.opcode == kNop) continue;
    // Every source is read before the destination is written, so dest may alias a source.
    const F4 result = Execute(m, ins);
    const unsigned rows = MacroRows(ins.opcode);
    // A macro may write only as many components as it has rows: three rows give (1 << 3) - 1 = 7,
    // so w is kept even under a full mask.
    WriteDest(m, ins.dest, result, rows ? (1u << rows) - 1 : 15u);
  }
}

HRESULT Vs11RunTokens(const std::uint32_t* tokens, std::size_t tokenCount, Vs11Machine& machine) {
  // One decoded program per thread is reused from call to call, so threads do not share it. When
  // decoding fails, the machine is left untouched.
  static thread_local Vs11Program program;
  if (FAILED(Vs11Decode(tokens, tokenCount, program))) return E_FAIL;
  Vs11Run(program, machine);
  return S_OK;
}
