// Programs assembled from text and run on the CPU interpreter give the results worked out by
// hand: every instruction class, the macros, masks, swizzles, negation and relative addressing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/d3dx8/shader_assembler.h"
#include "platform/d3dx8/vs11_interpreter.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// v0 = (1, -2, 3, 0.5), v1 = (4, 5, -6, 2); c0 = (1, 1, 1, 1), c1 = (2, 3, 4, 5),
// c2 = (0.5, 0.25, -1, 2), c3 = (1.25, -0.25, 3, -2.75), c4..c7 a matrix's rows.
void LoadInputs(Vs11Machine& m) {
  // The expected values throughout this file are worked out from these numbers, so changing one
  // means recalculating the cases that read it. The values are mostly distinct within a register,
  // which makes a wrong swizzle or mask show up.
  const float v0[4] = {1, -2, 3, 0.5f}, v1[4] = {4, 5, -6, 2};
  const float c[8][4] = {
      {1, 1, 1, 1}, {2, 3, 4, 5}, {0.5f, 0.25f, -1, 2}, {1.25f, -0.25f, 3, -2.75f},
      {1, 2, 3, 4}, {0, 1, 0, 1}, {-1, 0, 2, 0},        {3, 3, 3, 3}};
  for (int i = 0; i < 4; ++i) {
    m.input[0][i] = v0[i];
    m.input[1][i] = v1[i];
    for (int r = 0; r < 8; ++r) m.constant[r][i] = c[r][i];
  }
}

// Assembles "vs.1.1" + body and runs it on the standard inputs.
Vs11Machine RunBody(const std::string& body) {
  // The version line is added here, so bodies start directly with their instructions.
  const std::string text = "vs.1.1\n" + body;
  std::vector<std::uint32_t> tokens;
  std::string error;
  Vs11Machine m;
  // Inputs are loaded before the run, which lets a def in the body override a constant set here.
  LoadInputs(m);
  // EXPECT is used because ASSERT needs a function returning void. After a failure the machine is
  // still returned, so the caller's value checks may fail as well; the body in the message tells
  // which program was at fault.
  EXPECT_EQ(Vs11Assemble(text.data(), text.size(), tokens, error), S_OK) << body << error;
  EXPECT_EQ(Vs11RunTokens(tokens.data(), tokens.size(), m), S_OK) << body;
  return m;
}

void ExpectVector(const float* got, const float want[4], const std::string& what) {
  for (int i = 0; i < 4; ++i) {
    // Infinity needs exact equality: the tolerance below would itself become infinite and let a
    // finite result pass. Equality also checks the sign.
    if (std::isinf(want[i]))
      EXPECT_EQ(got[i], want[i]) << what << " component " << i;
    else
      EXPECT_NEAR(got[i], want[i], 1e-5f * std::max(1.0f, std::fabs(want[i])))
          << what << " component " << i;
  }
}

struct Case {
  const char* body;  // its result ends up in oPos
  float want[4];
};

}  // namespace

TEST(Vs11Interpreter, ArithmeticAndComparisons) {
  // The mad case copies c0 to r1 first because a vs.1.1 instruction may read just one constant
  // register. Its x is 1*2+1 = 3. dp3 gives 2-6+12 = 8, and dp4 adds 0.5*5 for 10.5. frc subtracts
  // the floor, so -0.25 becomes 0.75 and not -0.25. dst gives 1, 3*5 = 15, then z of the first
  // source and w of the second. Comparing c0 with itself pins down that sge accepts equality.
  const Case cases[] = {
      {"mov oPos, v0", {1, -2, 3, 0.5f}},
      {"add oPos, v0, c0", {2, -1, 4, 1.5f}},
      {"sub oPos, v0, c0", {0, -3, 2, -0.5f}},
      {"mul oPos, v0, c1", {2, -6, 12, 2.5f}},
      {"mov r1, c0\nmad oPos, v0, c1, r1", {3, -5, 13, 3.5f}},
      {"dp3 oPos, v0, c1", {8, 8, 8, 8}},
      {"dp4 oPos, v0, c1", {10.5f, 10.5f, 10.5f, 10.5f}},
      {"min oPos, v0, c1", {1, -2, 3, 0.5f}},
      {"max oPos, v0, c1", {2, 3, 4, 5}},
      {"slt oPos, v0, c0", {0, 1, 0, 1}},
      {"sge oPos, v0, c0", {1, 0, 1, 0}},
      {"sge oPos, c0, c0", {1, 1, 1, 1}},
      {"frc oPos, c3", {0.25f, 0.75f, 0, 0.25f}},
      {"dst oPos, c1, v1", {1, 15, 4, 2}},
  };
  for (const Case& c : cases)
    ExpectVector(RunBody(std::string(c.body) + "\n").position, c.want, c.body);
}

TEST(Vs11Interpreter, ScalarInstructionsReplicateTheirResult) {
  // Zero is made by subtracting c0 from itself; its reciprocal is then +infinity and its logarithm
  // -infinity. Without a swizzle rcp reads c1.w, so the result is 1/5 = 0.2. Like rsq, log works
  // on the absolute value: -c2.w is -2 and gives log2(2) = 1, whereas exp keeps the sign, so -1
  // gives 0.5.
  const Case cases[] = {
      {"rcp oPos, c1.y", {1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f}},
      {"rcp oPos, c1", {0.2f, 0.2f, 0.2f, 0.2f}},  // no swizzle: w
      {"mov r0, c0\nsub r0, r0, c0\nrcp oPos, r0.x", {kInf, kInf, kInf, kInf}},
      {"rsq oPos, c1.z", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"rsq oPos, -c1.z", {0.5f, 0.5f, 0.5f, 0.5f}},  // of the absolute value
      {"exp oPos, c1.y", {8, 8, 8, 8}},
      {"exp oPos, -c0.x", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"log oPos, c1.z", {2, 2, 2, 2}},
      {"log oPos, -c2.w", {1, 1, 1, 1}},
      {"mov r0, c0\nsub r0, r0, c0\nlog oPos, r0.x", {-kInf, -kInf, -kInf, -kInf}},
  };
  for (const Case& c : cases)
    ExpectVector(RunBody(std::string(c.body) + "\n").position, c.want, c.body);
}

TEST(Vs11Interpreter, PartialPrecisionAndLightingInstructions) {
  // The inputs are built from the constants: 2.5 is c2.w + c2.x, and 12 is c1.z * c1.y. For lit
  // with c2, n.l is 0.5, n.h is 0.25 and the power is 2, so the specular term is 0.25^2 = 0.0625.
  const Case cases[] = {
      // expp of 2.5: 2^floor, fraction, 2^2.5, 1.
      {"mov r0, c2.w\nadd r0, r0, c2.x\nexpp oPos, r0.x", {4, 0.5f, 5.6568542f, 1}},
      // logp of 12 = 1.5 * 2^3: exponent, mantissa, log2, 1.
      {"mov r0, c1.z\nmul r0, r0, c1.y\nlogp oPos, r0.w", {3, 1.5f, 3.5849625f, 1}},
      {"logp oPos, -c1.z", {2, 1, 2, 1}},
      // lit (x = n.l, y = n.h, w = power).
      {"lit oPos, c2", {1, 0.5f, 0.0625f, 1}},
      {"lit oPos, -c2", {1, 0, 0, 1}},  // n.l <= 0: no diffuse, no specular
      {"mov r0, c2\nmov r0.y, -c2.y\nlit oPos, r0", {1, 0.5f, 0, 1}},  // n.h <= 0
      {"mov r0, c2\nmov r0.w, c1.w\nmul r0.w, r0.w, c1.w\nmul r0.w, r0.w, c1.w\nlit oPos, r0",
       {1, 0.5f, static_cast<float>(std::pow(0.25, 127.9961)), 1}},  // power clamped
  };
  for (const Case& c : cases)
    ExpectVector(RunBody(std::string(c.body) + "\n").position, c.want, c.body);
}

TEST(Vs11Interpreter, MatrixMacrosDotWithConsecutiveRows) {
  // Rows c4..c7 = (1,2,3,4), (0,1,0,1), (-1,0,2,0), (3,3,3,3); v0 = (1,-2,3,0.5).
  // dp4: 1-4+9+2 = 8, 0-2+0+0.5 = -1.5, -1+0+6+0 = 5, 3-6+9+1.5 = 7.5
  // dp3: 1-4+9 = 6, -2, 5, 6
  const Case cases[] = {
      {"m4x4 oPos, v0, c4", {8, -1.5f, 5, 7.5f}},
      {"mov oPos, c0\nm4x3 oPos.xyz, v0, c4", {8, -1.5f, 5, 1}},
      {"m3x4 oPos, v0, c4", {6, -2, 5, 6}},
      {"mov oPos, c0\nm3x3 oPos.xyz, v0, c4", {6, -2, 5, 1}},
      {"mov oPos, c0\nm3x2 oPos.xy, v0, c4", {6, -2, 1, 1}},
      // A macro writes only its rows even under a full mask.
      {"mov oPos, c1\nm3x2 oPos, v0, c4", {6, -2, 4, 5}},
      // The source's swizzle and negation apply to every row.
      {"m4x4 oPos, -v0.xxxx, c4", {-10, -2, -1, -12}},
      // Rows read relative to a0.
      {"mov a0.x, c0.x\nm4x4 oPos, v0, c[a0.x + 3]", {8, -1.5f, 5, 7.5f}},
      // A temp-held matrix works the same.
      {"mov r4, c4\nmov r5, c5\nmov r6, c6\nmov r7, c7\nm4x4 oPos, v0, r4", {8, -1.5f, 5, 7.5f}},
  };
  for (const Case& c : cases)
    ExpectVector(RunBody(std::string(c.body) + "\n").position, c.want, c.body);
}

TEST(Vs11Interpreter, MasksSwizzlesAndNegation) {
  // A short swizzle repeats its last component, so .xz reads x, z, z, z. In the last case y must
  // be 1 + -2 = -1; if x were stored before y was computed, y would read the new -1 and come out
  // as -3.
  const Case cases[] = {
      {"mov r0, c0\nmov r0.xz, v0\nmov oPos, r0", {1, 1, 3, 1}},
      {"mov oPos, c0\nmov oPos.w, v1", {1, 1, 1, 2}},
      {"mov oPos, v0.wzyx", {0.5f, 3, -2, 1}},
      {"mov oPos, v0.y", {-2, -2, -2, -2}},
      {"mov oPos, v0.xz", {1, 3, 3, 3}},
      {"mov oPos, -v0", {-1, 2, -3, -0.5f}},
      {"add oPos, -v0.x, v0", {0, -3, 2, -0.5f}},
      // A destination that is also a source reads the old value for every component.
      {"mov r0, v0\nadd r0, r0.yxwz, r0\nmov oPos, r0", {-1, -1, 3.5f, 3.5f}},
  };
  for (const Case& c : cases)
    ExpectVector(RunBody(std::string(c.body) + "\n").position, c.want, c.body);
}

TEST(Vs11Interpreter, RelativeAddressing) {
  // The -0.5 case tells floor from truncation: floor gives -1 and reads c0, while truncation would
  // give 0 and read c1. With c7.x = 3 the last two indices are 3 + 95 = 98 and -3 + 1 = -2, both
  // outside the constants.
  const Case cases[] = {
      {"mov a0.x, v1.w\nmov oPos, c[a0.x + 1]", {1.25f, -0.25f, 3, -2.75f}},  // 2 + 1 = c3
      {"mov a0.x, c2.x\nmov oPos, c[a0.x + 1]", {2, 3, 4, 5}},                // floor(0.5) = 0
      {"mov a0.x, -c2.x\nmov oPos, c[a0.x + 1]", {1, 1, 1, 1}},               // floor(-0.5) = -1
      {"mov a0.x, c1.w\nmov oPos, c[2 + a0.x]", {3, 3, 3, 3}},                // 5 + 2 = c7
      {"mov a0.x, c7.x\nmov oPos, c[a0.x + 95]", {0, 0, 0, 0}},               // past c95: zero
      {"mov a0.x, -c7.x\nmov oPos, c[a0.x + 1]", {0, 0, 0, 0}},               // before c0: zero
  };
  for (const Case& c : cases)
    ExpectVector(RunBody(std::string(c.body) + "\n").position, c.want, c.body);
}

TEST(Vs11Interpreter, EveryOutputRegisterIsWritten) {
  const Vs11Machine m = RunBody(
      "mov oD0, v0\nmov oD1, v1\nmov oT0, c1\nmov oT7.xy, c2\n"
      "mov oFog.x, v1.y\nmov oPts.x, v0.z\n");
  const float v0[4] = {1, -2, 3, 0.5f}, v1[4] = {4, 5, -6, 2}, c1[4] = {2, 3, 4, 5};
  // The program writes just x and y of oT7, so z and w must still hold the zeros the machine
  // started with.
  const float t7[4] = {0.5f, 0.25f, 0, 0};
  ExpectVector(m.color[0], v0, "oD0");
  ExpectVector(m.color[1], v1, "oD1");
  ExpectVector(m.texcoord[0], c1, "oT0");
  ExpectVector(m.texcoord[7], t7, "oT7");
  // Fog and point size are plain moves of v1.y and v0.z, so they are compared exactly.
  EXPECT_EQ(m.fog, 5.0f);
  EXPECT_EQ(m.pointSize, 3.0f);
}

TEST(Vs11Interpreter, DefConstantsReplaceTheCallersValues) {
  // LoadInputs has already put (2, 3, 4, 5) in c1, so reading 7 to 10 shows that the def wins over
  // the value supplied by the caller.
  const Vs11Machine m = RunBody("def c1, 7, 8, 9, 10\nmov oPos, c1\n");
  const float want[4] = {7, 8, 9, 10};
  ExpectVector(m.position, want, "def");
}

TEST(Vs11Interpreter, TransformsAPositionLikeTheSceneShaders) {
  // The scene's shaders multiply the position by a transposed matrix in c4..c7.
  Vs11Machine m = RunBody(
      "def c0, 0, 0.5, 1, 2\n"
      "mov r0, v0\nmov r0.w, c0.z\n"
      "dp4 oPos.x, r0, c4\ndp4 oPos.y, r0, c5\ndp4 oPos.z, r0, c6\ndp4 oPos.w, r0, c7\n");
  // (1, -2, 3, 1) against the rows: 1-4+9+4 = 10, 0-2+0+1 = -1, -1+0+6+0 = 5, 3-6+9+3 = 9.
  const float want[4] = {10, -1, 5, 9};
  ExpectVector(m.position, want, "dp4 rows");
}

TEST(Vs11Decode, RejectsMalformedTokenStreams) {
  // Most cases alter one thing in a small program that moves v0 to r0 and ends. In the matrix case
  // the first row is register 0x5D = 93, so four rows would run from c93 to c96, one past the last
  // constant.
  struct Bad {
    const char* what;
    std::vector<std::uint32_t> tokens;
  } cases[] = {
      {"empty", {}},
      {"pixel shader version", {0xFFFF0101, 0x0000FFFF}},
      {"version 2.0", {0xFFFE0200, 0x0000FFFF}},
      {"no end token", {0xFFFE0101, 0x00000001, 0x800F0000, 0x90E40000}},
      {"truncated instruction", {0xFFFE0101, 0x00000002, 0x800F0000, 0x90E40000}},
      {"unknown opcode", {0xFFFE0101, 0x00000040, 0x800F0000, 0x90E40000, 0x0000FFFF}},
      {"parameter where an instruction belongs", {0xFFFE0101, 0x800F0000, 0x0000FFFF}},
      {"temp r12", {0xFFFE0101, 0x00000001, 0x800F000C, 0x90E40000, 0x0000FFFF}},
      {"write to an input", {0xFFFE0101, 0x00000001, 0x900F0000, 0x90E40000, 0x0000FFFF}},
      {"empty write mask", {0xFFFE0101, 0x00000001, 0x80000000, 0x90E40000, 0x0000FFFF}},
      {"unknown source modifier", {0xFFFE0101, 0x00000001, 0x800F0000, 0x92E40000, 0x0000FFFF}},
      {"comment longer than the stream", {0xFFFE0101, 0x0005FFFE, 0x0000FFFF}},
      {"matrix past c95", {0xFFFE0101, 0x00000014, 0x800F0000, 0x90E40000, 0xA0E4005D, 0x0000FFFF}},
  };
  for (const Bad& c : cases) {
    Vs11Machine m;
    // The empty case passes a length of 0 with a pointer that may be null, so the length has to be
    // checked before the version token is read.
    EXPECT_EQ(Vs11RunTokens(c.tokens.data(), c.tokens.size(), m), E_FAIL) << c.what;
  }
  // A comment block is skipped whole.
  const std::vector<std::uint32_t> commented = {0xFFFE0101, 0x0002FFFE, 0x00000001, 0xFFFFFFFF,
                                                0x00000001, 0xC00F0000, 0x90E40000, 0x0000FFFF};
  Vs11Machine m;
  // Unlike the rejected streams, this one runs to the end and reads v0, so the inputs must be
  // loaded.
  LoadInputs(m);
  ASSERT_EQ(Vs11RunTokens(commented.data(), commented.size(), m), S_OK);
  // The first token inside the comment has the same value as the mov opcode. Seeing v0.y here
  // shows that both comment tokens were passed over and that execution resumed at the real mov.
  EXPECT_EQ(m.position[1], -2.0f);
}
