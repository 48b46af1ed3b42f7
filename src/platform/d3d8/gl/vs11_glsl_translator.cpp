/*
 * Builds the text of a GLSL vertex shader from a decoded program. TranslateVs11ToGlsl first
 * gathers the def constants, then writes the inputs, uniforms, helpers and initialised registers,
 * and has Emit append the body to the Translator's buffer. Emit asks Expression for a right-hand
 * side and for the components it yields, and Expression builds its operands through Source and
 * Register. The end of main converts the position and copies the results to the shader's outputs.
 */
#include "platform/d3d8/gl/vs11_glsl_translator.h"

#include <cstdio>

namespace {

using namespace vs11;

// The u suffix makes the literal unsigned, as uvec4 expects; with prefix, eight digits and
// terminator it takes 12 of the 16 bytes.
std::string Hex(std::uint32_t bits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08Xu", bits);
  return buffer;
}

struct Translator {
  const Vs11Program& program;
  bool defined[kConstCount] = {};
  float defValue[kConstCount][4] = {};
  std::string out;

  // Writes the bit patterns instead of decimal text, so that printing cannot round a value.
  std::string ConstLiteral(std::uint32_t n) const {
    std::string s = "uintBitsToFloat(uvec4(";
    for (int i = 0; i < 4; ++i) {
      if (i) s += ", ";
      s += Hex(FloatBits(defValue[n][i]));
    }
    return s + "))";
  }

  // The register a source names, `row` registers further on (matrix macros read rows).
  std::string Register(const Vs11Operand& op, unsigned row) const {
    const std::uint32_t n = op.number + row;
    switch (op.type) {
      case kRegTemp: return "r" + std::to_string(n);
      case kRegInput: return "v" + std::to_string(n);
      case kRegConst:
        // A relative index is known only at run time, so it goes through C(), which gives zeros
        // outside 0 to 95. A fixed index can be settled here, as a def literal or a plain c[n].
        if (op.relative) return "C(a0 + " + std::to_string(n) + ")";
        if (n < kConstCount && defined[n]) return ConstLiteral(n);
        return n < kConstCount ? "c[" + std::to_string(n) + "]" : "vec4(0.0)";
      default: return "vec4(0.0)";
    }
  }

  std::string Source(const Vs11Operand& op, unsigned row = 0) const {
    std::string s = Register(op, row);
    if (op.swizzle != kSwizzleIdentity) {
      static const char kNames[] = "xyzw";
      s = "(" + s + ").";
      // Two bits select each component, the lowest pair for x: 0xFF gives .wwww and 0x1B gives
      // .wzyx.
      for (unsigned i = 0; i < 4; ++i) s += kNames[(op.swizzle >> (2 * i)) & 3];
    }
    if (op.negate) s = "(-" + s + ")";
    return s;
  }

  // Returns a vec4 expression, with `written` telling which of its components count; only the
  // matrix macros narrow it. An empty string means there is no translation, and Emit then drops
  // the instruction.
  std::string Expression(const Vs11Instruction& ins, unsigned& written) const {
    written = 0xF;
    const std::string a = ins.sourceCount > 0 ? Source(ins.src[0]) : "";
    const std::string b = ins.sourceCount > 1 ? Source(ins.src[1]) : "";
    const std::string c = ins.sourceCount > 2 ? Source(ins.src[2]) : "";
    switch (ins.opcode) {
      case kMov: return a;
      case kAdd: return a + " + " + b;
      case kSub: return a + " - " + b;
      // The operands need no extra parentheses: Source yields a name, a call, a swizzled group or
      // a bracketed negation, so the usual precedence holds.
      case kMad: return a + " * " + b + " + " + c;
      case kMul: return a + " * " + b;
      case kRcp: return "vec4(RCP((" + a + ").w))";
      case kRsq: return "vec4(RSQ((" + a + ").w))";
      case kDp3: return "vec4(dot((" + a + ").xyz, (" + b + ").xyz))";
      case kDp4: return "vec4(dot(" + a + ", " + b + "))";
      case kMin: return "min(" + a + ", " + b + ")";
      case kMax: return "max(" + a + ", " + b + ")";
      // The comparison gives a bvec4, and the vec4 constructor turns true into 1.0 and false into
      // 0.0.
      case kSlt: return "vec4(lessThan(" + a + ", " + b + "))";
      case kSge: return "vec4(greaterThanEqual(" + a + ", " + b + "))";
      case kExp: return "vec4(exp2((" + a + ").w))";
      case kLog: return "vec4(LOG((" + a + ").w))";
      case kExpp: return "EXPP((" + a + ").w)";
      case kLogp: return "LOGP((" + a + ").w)";
      case kLit: return "LIT(" + a + ")";
      case kDst: return "vec4(1.0, (" + a + ").y * (" + b + ").y, (" + a + ").z, (" + b + ").w)";
      case kFrc: return "(" + a + " - floor(" + a + "))";
      case kM4x4:
      case kM4x3:
      case kM3x4:
      case kM3x3:
      case kM3x2: {
        const unsigned rows = MacroRows(ins.opcode);
        const bool four = MacroWidth(ins.opcode) == 4;
        std::string e = "vec4(";
        for (unsigned r = 0; r < 4; ++r) {
          if (r) e += ", ";
          if (r >= rows) {
            e += "0.0";
            continue;
          }
          // Each row is the register r places after the second source, with the same swizzle and
          // sign: m4x3 with c4 reads c4, c5 and c6.
          const std::string row = Source(ins.src[1], r);
          e += four ? "dot(" + a + ", " + row + ")" : "dot((" + a + ").xyz, (" + row + ").xyz)";
        }
        // Three rows give (1 << 3) - 1 = 7, that is xyz, so the padded w never reaches the
        // destination.
        written = (1u << rows) - 1;
        return e + ")";
      }
      default: return "";
    }
  }

  void Emit(const Vs11Instruction& ins) {
    if (ins.opcode == kNop || ins.opcode == kDef) return;
    unsigned written = 0xF;
    const std::string expr = Expression(ins, written);
    if (expr.empty()) return;
    const Vs11Operand& d = ins.dest;
    // a0 is a single int, so the write mask is not consulted and x alone counts. AddressOf rounds
    // down: -0.5 gives -1.
    if (d.type == kRegAddress) {
      out += "  a0 = AddressOf((" + expr + ").x);\n";
      return;
    }
    std::string target;
    switch (d.type) {
      case kRegTemp: target = "r" + std::to_string(d.number); break;
      case kRegRastOut:
        if (d.number == kRastPosition)
          target = "oPos";
        else if (d.number == kRastFog)
          target = "oFog";
        else
          target = "oPts";
        break;
      case kRegAttrOut: target = "oD" + std::to_string(d.number); break;
      case kRegTexCrdOut: target = "oT" + std::to_string(d.number); break;
      default: return;
    }
    // A component is written only if the instruction asks for it and the expression yields it: a
    // full mask on m3x3 leaves 0xF & 7 = 7.
    const unsigned mask = d.mask & written;
    if (mask == 0) return;
    if (mask == 0xF) {
      out += "  " + target + " = " + expr + ";\n";
      return;
    }
    static const char kNames[] = "xyzw";
    std::string swz;
    for (unsigned i = 0; i < 4; ++i) {
      if (mask & (1u << i)) swz += kNames[i];
    }
    // The right-hand side is evaluated whole before the assignment, so an instruction may read the
    // register it writes.
    out += "  " + target + "." + swz + " = (" + expr + ")." + swz + ";\n";
  }
};

// Division by zero and indices outside an array are not defined in GLSL 3.30, so the helpers
// settle those cases themselves. AddressOf swaps magnitudes of 1e9 and up, which might not fit an
// int, for 1 << 20, an index C() answers with zeros. LOGP repairs a log2 that rounds across a
// power of two: f = 8 with e = 2 gives m = 2, corrected to e = 3 and m = 1.
constexpr const char* kHelpers = R"(
const float kInf = uintBitsToFloat(0x7F800000u);
vec4 C(int i) { return (i >= 0 && i < 96) ? c[i] : vec4(0.0); }
int AddressOf(float f) { float g = floor(f); return abs(g) < 1e9 ? int(g) : (1 << 20); }
float RCP(float f) { return f == 1.0 ? 1.0 : (f == 0.0 ? kInf : 1.0 / f); }
float RSQ(float f) { f = abs(f); return f == 1.0 ? 1.0 : (f == 0.0 ? kInf : inversesqrt(f)); }
float LOG(float f) { f = abs(f); return f == 0.0 ? -kInf : log2(f); }
vec4 EXPP(float w) { float whole = floor(w); return vec4(exp2(whole), w - whole, exp2(w), 1.0); }
vec4 LOGP(float f) {
  f = abs(f);
  if (f == 0.0) return vec4(-3.402823466e38, -3.402823466e38, -3.402823466e38, 1.0);
  if (isinf(f)) return vec4(kInf, kInf, kInf, 1.0);
  float e = floor(log2(f));
  float m = f / exp2(e);
  if (m >= 2.0) { e += 1.0; m *= 0.5; }
  if (m < 1.0) { e -= 1.0; m *= 2.0; }
  return vec4(e, m, log2(f), 1.0);
}
vec4 LIT(vec4 s) {
  float p = clamp(s.w, -127.9961, 127.9961);
  vec4 r = vec4(1.0, 0.0, 0.0, 1.0);
  if (s.x > 0.0) { r.y = s.x; if (s.y > 0.0) r.z = pow(s.y, p); }
  return r;
}
)";

}  // namespace

std::string TranslateVs11ToGlsl(const Vs11Program& program, const VertexDeclaration& declaration) {
  Translator t{program, {}, {}, {}};
  // The defs are collected before any code is emitted, so one placed after its first use still
  // applies; of two for the same register the last wins.
  for (int i = 0; i < program.count; ++i) {
    const Vs11Instruction& ins = program.instructions[i];
    if (ins.opcode == kDef && ins.dest.number < kConstCount) {
      t.defined[ins.dest.number] = true;
      for (int k = 0; k < 4; ++k) t.defValue[ins.dest.number][k] = ins.defValue[k];
    }
  }
  std::string s = "#version 330 core\n";
  bool declared[kInputCount] = {};
  for (int i = 0; i < declaration.elementCount; ++i) {
    const DWORD reg = declaration.elements[i].inputRegister;
    if (reg < kInputCount) declared[reg] = true;
  }
  // Going by register and not by element gives one declaration even where two elements name the
  // same register.
  for (unsigned r = 0; r < kInputCount; ++r) {
    if (declared[r])
      s += "layout(location = " + std::to_string(r) + ") in vec4 v" + std::to_string(r) + ";\n";
  }
  s += "uniform vec4 c[96];\nuniform vec2 uHalfPixel;\n";
  s += "out vec4 vD0;\nout vec4 vD1;\nout vec4 vT0;\nout vec4 vT1;\nout float vFogDepth;\n";
  s += kHelpers;
  s += "void main() {\n";
  // A register the declaration leaves out becomes a local with default values, so a program that
  // reads it still compiles.
  for (unsigned r = 0; r < kInputCount; ++r) {
    if (!declared[r]) s += "  vec4 v" + std::to_string(r) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
  }
  // GLSL locals start undefined, so the temporaries are zeroed in case the program reads one
  // before writing it.
  for (unsigned r = 0; r < kTempCount; ++r) s += "  vec4 r" + std::to_string(r) + " = vec4(0.0);\n";
  s += "  int a0 = 0;\n  vec4 oPos = vec4(0.0);\n  float oFog = 0.0;\n  float oPts = 0.0;\n";
  s += "  vec4 oD0 = vec4(0.0);\n  vec4 oD1 = vec4(0.0);\n";
  for (unsigned r = 0; r < kTexCoordOutCount; ++r)
    s += "  vec4 oT" + std::to_string(r) + " = vec4(0.0);\n";
  for (int i = 0; i < program.count; ++i) t.Emit(program.instructions[i]);
  s += t.out;
  // Direct3D samples pixel centres at integer coordinates, half a pixel from GL's.
  s += "  gl_Position = vec4(oPos.x, -oPos.y, 2.0 * oPos.z - oPos.w, oPos.w);\n";
  // Multiplied by w because the later divide by w would otherwise shrink it with distance: at w =
  // 4 an offset h goes in as 4h and comes out as h.
  s += "  gl_Position.xy += uHalfPixel * oPos.w;\n";
  s += "  vD0 = clamp(oD0, 0.0, 1.0);\n  vD1 = clamp(oD1, 0.0, 1.0);\n";
  s += "  vT0 = oT0;\n  vT1 = oT1;\n  vFogDepth = oPos.w;\n  oFog; oPts;\n}\n";
  return s;
}
