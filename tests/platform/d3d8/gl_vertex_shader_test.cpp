/*
 * Runs one vs.1.1 program twice, on the GL device through a drawn triangle and in the interpreter
 * on the same three vertices, and compares the presented pixels with the interpreter's colour and
 * projected outline. The assembled token list is shared by both sides, as are the constant array
 * and the vertex data, so a difference comes from how each executes them. A second test passes
 * broken programs and declarations to shader creation and expects each to be refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gl_test_device.h"
#include "platform/d3dx8/shader_assembler.h"
#include "platform/d3dx8/vs11_interpreter.h"

namespace {

// The billboard layout: position, normal, colour, one texture coordinate set.
struct ShaderVertex {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR color;
  float u, v;
};

// Offsets follow from the order here: each register starts where the previous one ended, so the
// list must match ShaderVertex field by field (12 + 12 + 4 + 8 = 36 bytes). The register numbers
// are those the program reads as v0, v3, v5 and v7.
const DWORD kDeclaration[] = {D3DVSD_STREAM(0),
                              D3DVSD_REG(0, D3DVSDT_FLOAT3),
                              D3DVSD_REG(3, D3DVSDT_FLOAT3),
                              D3DVSD_REG(5, D3DVSDT_D3DCOLOR),
                              D3DVSD_REG(7, D3DVSDT_FLOAT2),
                              D3DVSD_END()};

// Transform by c4-c7, a lit colour from the normal, a relative constant read and scalar ops.
const char kProgram[] = R"(vs.1.1
def c30, 0.25, 0.5, 1.0, 2.0
m4x4 oPos, v0, c4
dp3 r1.x, v3, c3
max r1.x, r1.x, c30.x
mul r0, v5, c1
mul r0.xyz, r0, r1.x
mov a0.x, c30.w
add r0.xyz, r0, c[a0.x + 8]
rcp r2.w, c30.w
mad oD0.xyz, r0, r2.w, c30.x
mov oD0.w, c30.z
mov oT0, v7
)";

// Takes one byte of a packed ARGB colour as 0 to 1: shift 16 is red, 8 green, 0 blue and 24 alpha.
float Component(D3DCOLOR c, int shift) { return static_cast<float>((c >> shift) & 0xFF) / 255.0f; }

TEST(GlVertexShaderTest, SameColourAndPlacementAsTheInterpreter) {
  GlTestDevice gl(64, 64);
  ASSERT_TRUE(gl.Ok());
  std::vector<std::uint32_t> tokens;
  std::string error;
  ASSERT_EQ(Vs11Assemble(kProgram, std::strlen(kProgram), tokens, error), S_OK) << error;
  DWORD handle = 0;
  ASSERT_EQ(gl->CreateVertexShader(kDeclaration, tokens.data(), &handle, 0), D3D_OK);

  // c4-c7: the transpose of a scale by 0.8 with a shift of (0.1, -0.2), so m4x4 gives it.
  float constants[96][4] = {};
  // m4x4 takes one dot product per register, so the shift sits in the fourth column, where the
  // position's w of 1 picks it up. The first vertex, (-0.9, 0.9), goes to (-0.62, 0.52).
  const float matrix[4][4] = {{0.8f, 0, 0, 0.1f}, {0, 0.8f, 0, -0.2f}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  std::memcpy(constants[4], matrix, sizeof matrix);
  const float c1[4] = {0.9f, 0.7f, 0.5f, 1.0f}, c3[4] = {0.0f, 0.6f, 0.8f, 0.0f};
  // The program loads 2 into a0.x and reads c[a0.x + 8], which is this register.
  const float c10[4] = {0.1f, 0.05f, 0.2f, 0.0f};
  std::memcpy(constants[1], c1, 16);
  std::memcpy(constants[3], c3, 16);
  std::memcpy(constants[10], c10, 16);
  gl->SetVertexShaderConstant(0, constants, 96);

  const D3DCOLOR color = 0xFFC08040;
  // All three vertices share a normal and a colour, so the triangle has one flat colour and
  // interpolation cannot blur the comparison.
  const std::vector<ShaderVertex> tri = {{-0.9f, 0.9f, 0.5f, 0, 0.5f, 1, color, 0, 0},
                                         {0.9f, 0.6f, 0.5f, 0, 0.5f, 1, color, 1, 0},
                                         {-0.6f, -0.9f, 0.5f, 0, 0.5f, 1, color, 0, 1}};
  IDirect3DVertexBuffer8* vb = nullptr;
  // The FVF is 0 because the shader's declaration describes the layout.
  gl->CreateVertexBuffer(sizeof(ShaderVertex) * 3, 0, 0, D3DPOOL_MANAGED, &vb);
  BYTE* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, tri.data(), sizeof(ShaderVertex) * 3);
  vb->Unlock();

  gl->SetRenderState(D3DRS_LIGHTING, FALSE);
  gl->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Stage 0 passes the diffuse colour through, so the target receives oD0 itself and no texture is
  // needed.
  gl->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  gl->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  gl->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  gl->BeginScene();
  gl->SetVertexShader(handle);
  gl->SetStreamSource(0, vb, sizeof(ShaderVertex));
  ASSERT_EQ(gl->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  gl->EndScene();
  gl.Present();

  // The interpreter runs the same tokens on each vertex.
  float screen[3][2];
  float expected[4] = {};
  for (int i = 0; i < 3; ++i) {
    Vs11Machine m;
    std::memcpy(m.constant, constants, sizeof constants);
    // A FLOAT3 element reaches its register with w set to 1, so the interpreter's inputs are
    // filled the same way.
    const float in0[4] = {tri[i].x, tri[i].y, tri[i].z, 1},
                in3[4] = {tri[i].nx, tri[i].ny, tri[i].nz, 1};
    const float in5[4] = {Component(color, 16), Component(color, 8), Component(color, 0),
                          Component(color, 24)};
    std::memcpy(m.input[0], in0, 16);
    std::memcpy(m.input[3], in3, 16);
    std::memcpy(m.input[5], in5, 16);
    ASSERT_EQ(Vs11RunTokens(tokens.data(), tokens.size(), m), S_OK);
    const float w = m.position[3];
    // Direct3D's viewport transform with pixel centres at integer coordinates.
    screen[i][0] = (m.position[0] / w + 1.0f) * 0.5f * 64.0f - 0.5f;
    screen[i][1] = (1.0f - m.position[1] / w) * 0.5f * 64.0f - 0.5f;
    // Overwritten for each vertex, which loses nothing as they all give the same colour. For red:
    // 0.753 * 0.9 * 1.1 (the normal's dot product with c3) + 0.1 = 0.845, then halved plus 0.25 =
    // 0.673.
    for (int k = 0; k < 4; ++k) expected[k] = m.color[0][k];
  }
  // Twice the signed area of the triangle a, b, (x, y): its sign tells the side of the edge, and
  // divided by the edge's length it is the distance in pixels.
  auto edge = [](const float* a, const float* b, float x, float y) {
    return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
  };
  int compared = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const float e0 = edge(screen[0], screen[1], x, y), e1 = edge(screen[1], screen[2], x, y),
                  e2 = edge(screen[2], screen[0], x, y);
      // Either sign will do as long as all three agree, so the test does not depend on the winding
      // after y is flipped.
      const bool inside = (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
      // Pixels whose centre lies within a pixel of an edge may go either way.
      const float len0 = std::hypot(screen[1][0] - screen[0][0], screen[1][1] - screen[0][1]);
      const float len1 = std::hypot(screen[2][0] - screen[1][0], screen[2][1] - screen[1][1]);
      const float len2 = std::hypot(screen[0][0] - screen[2][0], screen[0][1] - screen[2][1]);
      const float margin =
          std::min({std::fabs(e0) / len0, std::fabs(e1) / len1, std::fabs(e2) / len2});
      if (margin < 1.0f) continue;
      const Rgba p = gl.Pixel(x, y);
      if (inside) {
        // The tolerance of 1.5 steps leaves room for rounding to 8 bits and small differences in
        // arithmetic.
        EXPECT_NEAR(p.r, expected[0] * 255, 1.5) << x << "," << y;
        EXPECT_NEAR(p.g, expected[1] * 255, 1.5) << x << "," << y;
        EXPECT_NEAR(p.b, expected[2] * 255, 1.5) << x << "," << y;
      } else {
        EXPECT_EQ(p.r + p.g + p.b, 0) << "outside at " << x << "," << y;
      }
      ++compared;
    }
  }
  // Guards against a pass by skipping: more than 2000 of the 4096 pixels must have been checked.
  EXPECT_GT(compared, 2000);
  EXPECT_GT(expected[0], 0.3f);  // the program computed a colour worth comparing
  vb->Release();
  gl->DeleteVertexShader(handle);
}

TEST(GlVertexShaderTest, MalformedProgramsAreRefused) {
  GlTestDevice gl(16, 16);
  ASSERT_TRUE(gl.Ok());
  DWORD handle = 0;
  std::vector<DWORD> longList(20000, 0);  // nops with no end token within any bound
  longList[0] = 0xFFFE0101u;
  EXPECT_EQ(gl->CreateVertexShader(kDeclaration, longList.data(), &handle, 0), D3DERR_INVALIDCALL);
  // 77 stands where an opcode is expected, between a valid version token and a valid end token.
  const DWORD badOpcode[] = {0xFFFE0101u, 77u, 0x0000FFFFu};
  EXPECT_EQ(gl->CreateVertexShader(kDeclaration, badOpcode, &handle, 0), D3DERR_INVALIDCALL);
  const DWORD noDeclarationEnd[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), 0x12345678u};
  // Only a version and an end token, so the refusal below has to come from the declaration.
  const DWORD ok[] = {0xFFFE0101u, 0x0000FFFFu};
  EXPECT_EQ(gl->CreateVertexShader(noDeclarationEnd, ok, &handle, 0), D3DERR_INVALIDCALL);
}

}  // namespace
