// The vs.1.1 assembler: exact token output, the accepted syntax, and clean failure on every
// kind of bad program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx8/d3dx8_results.h"
#include "platform/d3dx8/shader_assembler.h"

namespace {

std::vector<std::uint32_t> Assemble(const std::string& text, HRESULT expected = S_OK) {
  std::vector<std::uint32_t> tokens;
  std::string error;
  EXPECT_EQ(Vs11Assemble(text.data(), text.size(), tokens, error), expected) << text << error;
  return tokens;
}

}  // namespace

TEST(ShaderAssembler, WritesTheDocumentedTokenLayout) {
  const auto tokens = Assemble(
      "vs.1.1\n"
      "mov r0, v0\n"
      "add oPos.xy, -r0.yx, c[a0.x + 3].w\n"
      "def c95, 1.0, -2.5, 0, 0.25\n"
      "m4x4 oT7.xyz, v15, c92\n");
  const std::vector<std::uint32_t> expected = {
      0xFFFE0101,                                      // vs.1.1
      0x00000001, 0x800F0000, 0x90E40000,              // mov r0, v0
      0x00000002, 0xC0030000, 0x81010000, 0xA0FF2003,  // add oPos.xy, -r0.yx, c[a0.x+3].w
      0x00000051, 0xA00F005F, 0x3F800000, 0xC0200000, 0x00000000, 0x3E800000,  // def c95
      0x00000014, 0xE0070007, 0x90E4000F, 0xA0E4005C,  // m4x4 oT7.xyz, v15, c92
      0x0000FFFF};
  EXPECT_EQ(tokens, expected);
}

TEST(ShaderAssembler, RegisterNamesAndOutputs) {
  const auto tokens = Assemble(
      "VS.1.1\n"
      "MOV oD0, c1\n"
      "mov oD1.w, c1\n"
      "mov oFog.x, r11\n"
      "mov oPts, r1\n"
      "mov a0.x, r2.z\n"
      "mov r3, c[5 + A0.X]\n"
      "mov r3, c[a0.x]\n");
  const std::vector<std::uint32_t> expected = {
      0xFFFE0101, 0x00000001, 0xD00F0000, 0xA0E40001, 0x00000001, 0xD0080001, 0xA0E40001,
      0x00000001, 0xC0010001, 0x80E4000B, 0x00000001, 0xC00F0002, 0x80E40001, 0x00000001,
      0xB0010000, 0x80AA0002,  // .z replicated: swizzle zzzz = 0xAA
      0x00000001, 0x800F0003, 0xA0E42005, 0x00000001, 0x800F0003, 0xA0E42000, 0x0000FFFF};
  EXPECT_EQ(tokens, expected);
}

TEST(ShaderAssembler, CommentsBlankLinesAndDeclarationsLeaveNoTokens) {
  const auto plain = Assemble("vs.1.1\nmov oPos, v0\nmov oT0.xy, v7\n");
  const auto commented = Assemble(
      "; a grass-like header comment\n"
      "// and another\n"
      "\n"
      "  vs.1.1   ; version\n"
      "dcl_position v0\n"
      "/* a block\n"
      "   comment over lines */ mov oPos, v0 // trailing\n"
      "\t\n"
      "mov oT0.xy, v7 ; texture coordinates pass through\n");
  EXPECT_EQ(plain, commented);
}

TEST(ShaderAssembler, ShortSwizzlesRepeatTheirLastComponent) {
  const auto tokens = Assemble("vs.1.1\nmov r0, r1.xy\nmov r0, r1.wzy\nmov r0, r1.abgr\n");
  ASSERT_EQ(tokens.size(), 11u);
  EXPECT_EQ((tokens[3] >> 16) & 0xFF, 0x54u);  // x y y y
  EXPECT_EQ((tokens[6] >> 16) & 0xFF, 0x5Bu);  // w z y y
  EXPECT_EQ((tokens[9] >> 16) & 0xFF, 0x1Bu);  // w z y x
}

TEST(ShaderAssembler, BadProgramsFailWithAMessage) {
  const char* cases[] = {
      "mov oPos, v0\n",                          // no version
      "vs.2.0\nmov oPos, v0\n",                  // wrong version
      "vs.1.1\nvs.1.1\n",                        // version twice
      "vs.1.1\nmovv oPos, v0\n",                 // unknown instruction
      "vs.1.1\nlrp r0, r1, r2, r3\n",            // not a vs.1.1 instruction
      "vs.1.1\nmov oPos\n",                      // too few operands
      "vs.1.1\nadd r0, r1, r2, r3\n",            // too many operands
      "vs.1.1\nmov r0, , r1\n",                  // empty operand
      "vs.1.1\nmov r12, r0\n",                   // temp out of range
      "vs.1.1\nmov r0, v16\n",                   // input out of range
      "vs.1.1\nmov r0, c96\n",                   // constant out of range
      "vs.1.1\nmov r0, c[a0.x + 96]\n",          // relative offset out of range
      "vs.1.1\nmov r0, c[a0.y]\n",               // only a0.x addresses
      "vs.1.1\nmov r0, c[a0.x - 1]\n",           // no negative offsets
      "vs.1.1\nmov r0, c[a0.x + 1\n",            // missing bracket
      "vs.1.1\nmov oT8, r0\n",                   // texture output out of range
      "vs.1.1\nmov oD2, r0\n",                   // colour output out of range
      "vs.1.1\nmov v0, r0\n",                    // inputs are read-only
      "vs.1.1\nmov c0, r0\n",                    // constants are read-only
      "vs.1.1\nmov r0, oPos\n",                  // outputs are write-only
      "vs.1.1\nmov r0, a0.x\n",                  // a0 only addresses
      "vs.1.1\nmov -r0, r1\n",                   // negated destination
      "vs.1.1\nmov r0.yx, r1\n",                 // mask out of order
      "vs.1.1\nmov r0.xx, r1\n",                 // repeated mask component
      "vs.1.1\nmov r0.xyzwx, r1\n",              // five components
      "vs.1.1\nmov r0, r1.q\n",                  // bad swizzle letter
      "vs.1.1\nmov r0, r1.\n",                   // empty swizzle
      "vs.1.1\nmov r0x, r1\n",                   // junk in a name
      "vs.1.1\nmov a0, r0\n",                    // a0 needs .x
      "vs.1.1\nadd a0.x, r0, r1\n",              // a0 only from mov
      "vs.1.1\nadd r0, c0, c1\n",                // two constants
      "vs.1.1\nadd r0, c[a0.x], c1\n",           // a relative and a plain constant
      "vs.1.1\nadd r0, v0, v1\n",                // two inputs
      "vs.1.1\nm4x4 r0, v0, c93\n",              // matrix runs past c95
      "vs.1.1\ndef c0, 1, 2, 3\n",               // def with three values
      "vs.1.1\ndef c0, 1, 2, 3, x\n",            // def with a non-number
      "vs.1.1\ndef r0, 1, 2, 3, 4\n",            // def of a temp
      "vs.1.1\ndef c0.x, 1, 2, 3, 4\n",          // def with a mask
      "vs.1.1\nmov oPos, v0 /* never closed\n",  // unterminated comment
      "",                                        // nothing at all
  };
  for (const char* text : cases) {
    std::vector<std::uint32_t> tokens = {1, 2, 3};
    std::string error;
    EXPECT_EQ(Vs11Assemble(text, std::strlen(text), tokens, error), D3DXERR_INVALIDDATA) << text;
    EXPECT_TRUE(tokens.empty()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(ShaderAssembler, SameConstantOrInputTwiceIsAllowed) {
  Assemble("vs.1.1\nmad r0, c3.x, c3.y, c3\nmul r0, v2, v2.w\n");
}

TEST(ShaderAssembler, ErrorsNameTheLine) {
  const std::string text = "vs.1.1\nmov r0, v0\n\nfoo r1, r2\n";
  std::vector<std::uint32_t> tokens;
  std::string error;
  ASSERT_TRUE(FAILED(Vs11Assemble(text.data(), text.size(), tokens, error)));
  EXPECT_NE(error.find("line 4"), std::string::npos) << error;
}

TEST(ShaderAssembler, ProgramsAreLimitedTo128Slots) {
  std::string fits = "vs.1.1\n", over = "vs.1.1\n";
  for (int i = 0; i < 32; ++i) fits += "m4x4 r0, v0, c0\n";  // 4 slots each
  over = fits + "mov r1, r0\n";
  Assemble(fits);
  Assemble(over, D3DXERR_INVALIDDATA);
}

TEST(ShaderAssembler, LengthBoundsTheText) {
  // Only the first length bytes are read; a stray terminator ends the text early.
  const std::string text = "vs.1.1\nmov oPos, v0\ngarbage";
  EXPECT_EQ(Assemble(std::string(text, 0, text.size() - 8)), Assemble("vs.1.1\nmov oPos, v0\n"));
  const std::string withNul("vs.1.1\nmov oPos, v0\n\0junk junk", 30);
  EXPECT_EQ(Assemble(withNul), Assemble("vs.1.1\nmov oPos, v0\n"));
}

TEST(D3DXAssembleShader, ReturnsTheTokensInABuffer) {
  const char text[] = "vs.1.1\nmov oPos, v0\n";
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* constants = reinterpret_cast<ID3DXBuffer*>(1);
  ASSERT_EQ(D3DXAssembleShader(text, sizeof text - 1, 0, &constants, &code, nullptr), S_OK);
  EXPECT_EQ(constants, nullptr);
  ASSERT_NE(code, nullptr);
  ASSERT_EQ(code->GetBufferSize(), 5u * 4u);
  const auto* words = static_cast<const std::uint32_t*>(code->GetBufferPointer());
  EXPECT_EQ(words[0], 0xFFFE0101u);
  EXPECT_EQ(words[4], 0x0000FFFFu);
  EXPECT_EQ(code->AddRef(), 2u);
  EXPECT_EQ(code->Release(), 1u);
  EXPECT_EQ(code->Release(), 0u);
}

TEST(D3DXAssembleShader, ASyntaxErrorGivesNoCodeAndOptionalText) {
  const char text[] = "vs.1.1\nmov oPos, v99\n";
  ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(1);
  ID3DXBuffer* errors = nullptr;
  EXPECT_EQ(D3DXAssembleShader(text, sizeof text - 1, 0, nullptr, &code, &errors),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(code, nullptr);
  ASSERT_NE(errors, nullptr);
  EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("line 2"),
            std::string::npos);
  errors->Release();
  EXPECT_EQ(D3DXAssembleShader(text, sizeof text - 1, 0, nullptr, &code, nullptr),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(D3DXAssembleShader(nullptr, 10, 0, nullptr, &code, nullptr), E_INVALIDARG);
  EXPECT_EQ(D3DXAssembleShader(text, sizeof text - 1, 0, nullptr, nullptr, nullptr), E_INVALIDARG);
}
