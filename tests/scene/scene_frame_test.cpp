/*
 * Drives a saver's per-frame methods on a trace device and checks the recorded calls and the
 * device state they leave behind. Tests of call order mark the rig's log, run one step, cut the
 * log from the mark, drop the reads and compare the rest with lists of expected calls. Tests of
 * results read matrices, constants, material and light back from the device, or the saver's own
 * timers and fade. SceneRig has already run SetDeviceStates once, so UpdateFrame and DrawScene
 * start with a projection in place. UpdateFrame's time argument counts 100 as one time unit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "math/matrix.h"
#include "scene_rig.h"

namespace {

// An expected call: its name and its leading arguments (none: only the name is compared).
struct Expect {
  std::string name;
  std::vector<std::uint64_t> args;
};

Expect RS(D3DRENDERSTATETYPE state, DWORD value) { return {"SetRenderState", {state, value}}; }
Expect TSS(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  return {"SetTextureStageState", {stage, type, value}};
}
// Pins only where an upload starts and how many registers it covers; the values are checked
// separately, from the call's data or from the device.
Expect Constant(DWORD reg, DWORD count) { return {"SetVertexShaderConstant", {reg, count}}; }

// A prefix match: {"SetLight", {0}} accepts light 0 whatever else the call records, but a call
// with fewer arguments than expected fails. The index is tested before the value, so a short call
// is not read past its end.
bool Matches(const TraceCall& call, const Expect& e) {
  if (call.name != e.name) return false;
  for (std::size_t i = 0; i < e.args.size(); ++i)
    if (i >= call.args.size() || call.args[i] != e.args[i]) return false;
  return true;
}

std::string Describe(const Expect& e) {
  std::string text = e.name + "(";
  for (std::size_t i = 0; i < e.args.size(); ++i)
    text += (i ? ", " : "") + std::to_string(e.args[i]);
  return text + ")";
}

// The calls that change device state (reads are dropped: they change nothing).
std::vector<TraceCall> StateCalls(const std::vector<TraceCall>& calls) {
  // rfind with position 0 can match only at the start of the name, so a call is dropped for
  // beginning with "Get", not for containing it. The kept calls stay in order, but their indices
  // no longer agree with those of the full log.
  std::vector<TraceCall> kept;
  for (const TraceCall& c : calls)
    if (c.name.rfind("Get", 0) != 0) kept.push_back(c);
  return kept;
}

// Each row must appear as one unbroken run of calls, the rows in order; whatever the element
// draws do in between is theirs. Returns the index just past each row.
std::vector<std::size_t> ExpectRowsInOrder(const std::vector<TraceCall>& calls,
                                           const std::vector<std::vector<Expect>>& rows) {
  std::vector<std::size_t> ends;
  // First call not yet used up by a row. It moves past each match, so two rows can't share a call,
  // and a one-call row takes the first such call after the row before it.
  std::size_t from = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<Expect>& row = rows[r];
    bool found = false;
    // Tries each start until the whole row fits. The bound adds instead of subtracting because the
    // sizes are unsigned: a row longer than the calls that remain would wrap around.
    for (std::size_t start = from; start + row.size() <= calls.size() && !found; ++start) {
      bool all = true;
      for (std::size_t k = 0; k < row.size() && all; ++k) all = Matches(calls[start + k], row[k]);
      if (all) {
        found = true;
        from = start + row.size();
        ends.push_back(from);
      }
    }
    // Later rows have no meaningful place to start from once one is missing, so the search stops
    // here. The result is then shorter than rows, which the caller must check before using its
    // last element.
    if (!found) {
      std::string text;
      for (const Expect& e : row) text += "  " + Describe(e) + "\n";
      ADD_FAILURE() << "row " << (r + 1) << " not found as one run after call " << from << ":\n"
                    << text;
      return ends;
    }
  }
  return ends;
}

// Copies the raw floats without transposing, so m[row][column] means the same in both types and
// the translation stays in row 3.
Mat4 Transform(TraceDevice* device, D3DTRANSFORMSTATETYPE kind) {
  D3DMATRIX d = device->Transform(kind);
  Mat4 m;
  std::memcpy(m.m, d.m, sizeof m.m);
  return m;
}

// Reads what the register holds now, so of several uploads to it only the last one counts. To see
// earlier ones, a test has to look at the data of the logged calls.
void ExpectConstant(TraceDevice* device, DWORD reg, float x, float y, float z, float w) {
  std::array<float, 4> c = device->Constant(reg);
  EXPECT_FLOAT_EQ(x, c[0]) << "c" << reg << ".x";
  EXPECT_FLOAT_EQ(y, c[1]) << "c" << reg << ".y";
  EXPECT_FLOAT_EQ(z, c[2]) << "c" << reg << ".z";
  EXPECT_FLOAT_EQ(w, c[3]) << "c" << reg << ".w";
}

// Render states are DWORDs, and the fog distances travel in them as the bit pattern of a float,
// not as a converted number: 2200.0f is passed as 0x45098000, not as 2200. memcpy reads the bits
// without breaking the aliasing rules.
DWORD Bits(float f) {
  DWORD b;
  std::memcpy(&b, &f, 4);
  return b;
}

// The rig's constructor has already made this call once, so the mark is taken after construction
// and only the second run is compared.
TEST(SceneFrame, SetDeviceStatesEstablishesTheBaselineInOrder) {
  SceneRig rig;
  std::size_t mark = rig.Log().Mark();
  EXPECT_EQ(0, rig.saver->SetDeviceStates(rig.device));
  // Blending is set up as additive: source colour times its alpha, added to the target. Stage 1
  // reuses coordinate set 0, and stage 0 takes its alpha from the diffuse colour alone. With
  // GREATEREQUAL and 48, a pixel of alpha 48 passes the alpha test and one of 47 doesn't.
  std::vector<Expect> expected = {
      RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),    RS(D3DRS_DESTBLEND, D3DBLEND_ONE),
      TSS(1, D3DTSS_TEXCOORDINDEX, 0),          RS(D3DRS_FOGSTART, Bits(0.0f)),
      RS(D3DRS_FOGEND, Bits(2200.0f)),          RS(D3DRS_FOGVERTEXMODE, D3DFOG_NONE),
      RS(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR),    RS(D3DRS_FOGCOLOR, 0xFFA0A0A0),
      TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),  TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
      TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),  TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2),
      TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),  TSS(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),
      TSS(1, D3DTSS_COLOROP, D3DTOP_MODULATE),  TSS(1, D3DTSS_COLORARG2, D3DTA_CURRENT),
      TSS(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE),   RS(D3DRS_ALPHAREF, 48),
      RS(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL),
  };
  for (DWORD stage = 0; stage < 2; ++stage) {
    expected.push_back(TSS(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR));
    expected.push_back(TSS(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR));
    expected.push_back(TSS(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR));
    expected.push_back(TSS(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP));
    expected.push_back(TSS(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP));
  }
  // Lighting is off while the material and light 0 are set and goes on after them; the two
  // transforms follow. The entries with empty or short argument lists are pinned by name and place
  // here, and their contents are read back from the device below.
  for (const Expect& e : std::vector<Expect>{RS(D3DRS_DITHERENABLE, TRUE),
                                             RS(D3DRS_SPECULARENABLE, FALSE),
                                             RS(D3DRS_NORMALIZENORMALS, TRUE),
                                             RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD),
                                             RS(D3DRS_ZENABLE, TRUE),
                                             RS(D3DRS_LIGHTING, FALSE),
                                             {"SetMaterial", {}},
                                             {"SetLight", {0}},
                                             {"LightEnable", {0, TRUE}},
                                             RS(D3DRS_LIGHTING, TRUE),
                                             {"SetTransform", {D3DTS_WORLD}},
                                             {"SetTransform", {D3DTS_PROJECTION}}})
    expected.push_back(e);
  // The linear min and mag filters come a second time, now for four stages and without the mip
  // filter, so stages 0 and 1 get them twice in the expected list.
  for (DWORD stage = 0; stage < 4; ++stage) {
    expected.push_back(TSS(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR));
    expected.push_back(TSS(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR));
  }
  // These two override the TRUE values from earlier in the same list: after SetDeviceStates both
  // depth buffering and lighting are off, and a drawing step that needs either must switch it on
  // itself.
  expected.push_back(RS(D3DRS_ZENABLE, FALSE));
  expected.push_back(RS(D3DRS_LIGHTING, FALSE));
  std::vector<TraceCall> calls = StateCalls(rig.Log().Since(mark));
  // Guards calls[i] below. The comparison is by position, so one inserted or swapped call shows up
  // as a mismatch from that index on.
  ASSERT_GE(calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(Matches(calls[i], expected[i]))
        << i << ": got " << calls[i].Text() << ", want " << Describe(expected[i]);

  TraceDevice* d = rig.Trace();
  const D3DMATERIAL8& m = d->Material();
  EXPECT_FLOAT_EQ(0.95f, m.Diffuse.r);
  EXPECT_FLOAT_EQ(0.65f, m.Ambient.g);
  EXPECT_FLOAT_EQ(1.0f, m.Specular.b);
  EXPECT_FLOAT_EQ(0.0f, m.Emissive.r);
  EXPECT_FLOAT_EQ(200.0f, m.Power);
  D3DLIGHT8 light = d->Light(0);
  EXPECT_EQ(D3DLIGHT_DIRECTIONAL, light.Type);
  EXPECT_FLOAT_EQ(0.9f, light.Specular.r);
  EXPECT_FLOAT_EQ(-0.75f, light.Direction.y);
  EXPECT_FLOAT_EQ(265.5f, light.Position.z);
  EXPECT_FLOAT_EQ(250.0f, light.Range);
  EXPECT_FLOAT_EQ(0.0001f, light.Attenuation2);
  Mat4 p = Transform(d, D3DTS_PROJECTION);
  // The angles are half the fields of view in radians: 0.47123888 is 27 degrees across, 0.38397245
  // is 22 degrees up. The depth terms come from a near distance of 0.05 and a far one of 300, so
  // 299.95 is their difference.
  EXPECT_NEAR(1.0f / std::tan(0.47123888f), p.m[0][0], 1e-5f);
  EXPECT_NEAR(1.0f / std::tan(0.38397245f), p.m[1][1], 1e-5f);
  EXPECT_NEAR(300.0f / 299.95f, p.m[2][2], 1e-6f);
  EXPECT_FLOAT_EQ(1.0f, p.m[2][3]);
  EXPECT_NEAR(-0.05f * 300.0f / 299.95f, p.m[3][2], 1e-6f);
  // With m[2][3] and m[3][3] both 1, a point's w comes out as its view depth plus 1.
  EXPECT_FLOAT_EQ(1.0f, p.m[3][3]);  // kept from the identity
  EXPECT_FLOAT_EQ(0.0f, p.m[0][1]);
  Mat4 w = Transform(d, D3DTS_WORLD);
  EXPECT_FLOAT_EQ(1.0f, w.m[3][3]);
  EXPECT_FLOAT_EQ(0.0f, w.m[3][0]);
}

TEST(SceneFrame, DrawSceneSetsEveryRowsStatesInOrder) {
  SceneRig rig;
  // A phase other than 0 or 1 makes the factor applied to it visible in the c1 uploads checked
  // below.
  rig.saver->sceneContext.windPhase = 2.0f;
  rig.device->BeginScene();
  // Marked after BeginScene, and the calls are taken before EndScene, so the list holds
  // DrawScene's own calls and its end is the end of the pass.
  std::size_t mark = rig.Log().Mark();
  rig.saver->DrawScene(rig.device);
  std::vector<TraceCall> calls = StateCalls(rig.Log().Since(mark));
  rig.device->EndScene();
  // The passes build on each other's states. The first row draws with depth buffering off, so what
  // it paints can't hide anything drawn later; depth goes on for the solid passes, and the
  // additive passes follow them. The pass that turns depth off again comes near the end, and the
  // last row puts depth back on and blending off for whatever RenderFrame does next.
  std::vector<std::vector<Expect>> rows = {
      {RS(D3DRS_LIGHTING, TRUE), RS(D3DRS_FOGENABLE, FALSE), RS(D3DRS_ALPHABLENDENABLE, FALSE),
       RS(D3DRS_ZENABLE, FALSE)},
      {RS(D3DRS_ALPHABLENDENABLE, TRUE)},
      {RS(D3DRS_ZENABLE, TRUE), TSS(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
       TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE), TSS(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
       RS(D3DRS_ALPHATESTENABLE, TRUE), RS(D3DRS_ALPHABLENDENABLE, FALSE),
       RS(D3DRS_LIGHTING, FALSE), RS(D3DRS_ALPHAREF, 48), TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
       TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE), TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
       Constant(26, 4), Constant(4, 4), Constant(1, 1), Constant(0, 1), Constant(20, 5)},
      {Constant(1, 1)},
      {RS(D3DRS_LIGHTING, TRUE),
       RS(D3DRS_ZENABLE, TRUE),
       TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2),
       TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
       RS(D3DRS_ALPHATESTENABLE, FALSE),
       RS(D3DRS_ALPHABLENDENABLE, FALSE),
       RS(D3DRS_DESTBLEND, D3DBLEND_ONE),
       TSS(1, D3DTSS_TEXCOORDINDEX, 1),
       TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
       TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
       TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
       TSS(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),
       TSS(1, D3DTSS_COLOROP, D3DTOP_MODULATE),
       TSS(1, D3DTSS_COLORARG2, D3DTA_CURRENT),
       {"SetTexture", {1, 0}},
       RS(D3DRS_AMBIENT, 0xFF191919)},
      {RS(D3DRS_AMBIENT, 0xFF191919), RS(D3DRS_ALPHABLENDENABLE, FALSE), RS(D3DRS_LIGHTING, FALSE),
       RS(D3DRS_ZENABLE, TRUE), RS(D3DRS_FOGENABLE, FALSE),
       TSS(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2), TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
       RS(D3DRS_ALPHATESTENABLE, FALSE), RS(D3DRS_DESTBLEND, D3DBLEND_ONE)},
      {RS(D3DRS_LIGHTING, TRUE),
       {"SetVertexShader", {0x152}},
       RS(D3DRS_ALPHATESTENABLE, FALSE),
       RS(D3DRS_ZWRITEENABLE, TRUE),
       RS(D3DRS_ALPHABLENDENABLE, FALSE),
       RS(D3DRS_ZENABLE, TRUE),
       RS(D3DRS_AMBIENT, 0xFF4B4B4B),
       RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
       RS(D3DRS_DESTBLEND, D3DBLEND_ONE),
       {"SetTransform", {D3DTS_TEXTURE0}},
       TSS(0, D3DTSS_TEXCOORDINDEX, 0),
       TSS(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE)},
      {RS(D3DRS_ALPHABLENDENABLE, TRUE), RS(D3DRS_LIGHTING, FALSE)},
      {TSS(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE), TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
       TSS(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE), RS(D3DRS_ALPHATESTENABLE, TRUE),
       RS(D3DRS_ALPHAREF, 48), RS(D3DRS_ALPHABLENDENABLE, TRUE), RS(D3DRS_LIGHTING, FALSE),
       RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), RS(D3DRS_DESTBLEND, D3DBLEND_ONE)},
      {RS(D3DRS_AMBIENT, 0xFFFFFFFF), RS(D3DRS_ZWRITEENABLE, TRUE),
       TSS(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE), TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
       TSS(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE), RS(D3DRS_ALPHABLENDENABLE, TRUE),
       RS(D3DRS_LIGHTING, FALSE), RS(D3DRS_ZENABLE, FALSE), RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
       RS(D3DRS_DESTBLEND, D3DBLEND_ONE)},
      {RS(D3DRS_ZENABLE, TRUE), RS(D3DRS_ALPHABLENDENABLE, FALSE)},
  };
  std::vector<std::size_t> ends = ExpectRowsInOrder(calls, rows);
  // ends.back() is valid only when every row was found; an empty result would have no last
  // element.
  ASSERT_EQ(rows.size(), ends.size());
  EXPECT_EQ(calls.size(), ends.back()) << "the last row ends the pass";

  // The river's texture transform, and the constants of the billboard pass.
  Mat4 t = Transform(rig.Trace(), D3DTS_TEXTURE0);
  // Maps -1..1 to texture coordinates 0..1 with y flipped: u = 0.5x + 0.5 and v = 0.5 - 0.5y, so
  // (-1, 1) gives (0, 0) and (1, -1) gives (1, 1).
  EXPECT_FLOAT_EQ(0.5f, t.m[0][0]);
  EXPECT_FLOAT_EQ(-0.5f, t.m[1][1]);
  EXPECT_FLOAT_EQ(1.0f, t.m[2][2]);
  EXPECT_FLOAT_EQ(0.5f, t.m[3][0]);
  EXPECT_FLOAT_EQ(0.5f, t.m[3][1]);
  EXPECT_FLOAT_EQ(1.0f, t.m[3][3]);
  // Every upload is filed under its first register, in call order. The five-register upload at c20
  // is therefore one entry of seen[20], and its c21 to c24 don't appear under their own numbers.
  std::vector<std::vector<float>> seen[32];
  for (const TraceCall& c : calls)
    if (c.name == "SetVertexShaderConstant" && c.Arg(0) < 32) seen[c.Arg(0)].push_back(c.data);
  ASSERT_FALSE(seen[1].empty());
  // The first upload of c1 scales the wind phase by 1.65, giving 3.3 for a phase of 2; the last
  // one passes the phase unscaled.
  EXPECT_FLOAT_EQ(1.65f * 2.0f, seen[1].front()[0]);
  EXPECT_FLOAT_EQ(2.0f, seen[1].back()[0]);
  ASSERT_FALSE(seen[20].empty());
  const std::vector<float> series = seen[20].front();
  ASSERT_EQ(20u, series.size());
  // Four floats to a register: c20 holds the leading cosine series terms, c21 starts with pi, 1/(2
  // pi) and 2 pi, and c24 holds the sine terms 1, -1/3!, 1/5! and -1/7!. This pass overwrites c20,
  // c24, c26 and c27, which UpdateFrame also fills, so those values last only until the billboards
  // are drawn.
  const float want[20] = {1,     -0.5f, 0.041f, -0.001388f, 3.1415927f, 0.15915494f, 6.2831855f,
                          10.5f, 5,     1,      2,          0.75f,      0.15f,       0.25f,
                          7,     0.75f, 1,      -1.0f / 6,  1.0f / 120, -1.0f / 5040};
  for (int i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(want[i], series[i]) << i;
  // c26-c29: the view with its translation row cleared, not transposed.
  Mat4 view = Transform(rig.Trace(), D3DTS_VIEW);
  ASSERT_FALSE(seen[26].empty());
  const std::vector<float>& rotation = seen[26].front();
  ASSERT_EQ(16u, rotation.size());
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_FLOAT_EQ(r == 3 && c < 3 ? 0.0f : view.m[r][c], rotation[r * 4 + c]) << r << c;
}

TEST(SceneFrame, UpdateFrameBuildsTheViewAndEveryConstant) {
  SceneRig rig;
  rig.saver->sceneContext.windPhase = 0.0f;
  rig.saver->director.view.eye = Vec3(1.0f, 2.0f, 3.0f);
  rig.saver->director.view.yaw = 90.0f;  // looking along +z
  rig.saver->director.view.pitch = 0.0f;
  ASSERT_EQ(0, rig.saver->UpdateFrame(rig.device, 100.0f));  // one time unit
  TraceDevice* d = rig.Trace();
  Mat4 view = Transform(d, D3DTS_VIEW);
  // At yaw 90 and pitch 0 the view axes fall on the world axes, so the rotation part is the
  // identity and row 3 is simply the negated eye.
  EXPECT_NEAR(1.0f, view.m[0][0], 1e-6f);
  EXPECT_NEAR(1.0f, view.m[1][1], 1e-6f);
  EXPECT_NEAR(1.0f, view.m[2][2], 1e-6f);
  EXPECT_NEAR(-1.0f, view.m[3][0], 1e-5f);
  EXPECT_NEAR(-2.0f, view.m[3][1], 1e-5f);
  EXPECT_NEAR(-3.0f, view.m[3][2], 1e-5f);

  Mat4 m;
  // The result is the first argument. Vectors are rows here, so the view comes before the
  // projection; swapping them gives a different matrix.
  Mat4Multiply(m, view, Transform(d, D3DTS_PROJECTION));
  ExpectConstant(d, 0, 0.0f, 0.5f, 1.0f, 2.0f);
  // From a phase of 0, one time unit moves the wind by 0.1, and c1.x carries it times 1.75, so
  // 0.175. DrawScene uploads the same register with other factors.
  ExpectConstant(d, 1, 1.75f * 0.1f, 0.0f, 0.0f, 0.0f);
  for (int r = 0; r < 4; ++r) {
    // The matrix goes up transposed: register 4 + r holds column r, so one dot product with a row
    // vector yields one output component. c24 to c27 get the same four columns.
    ExpectConstant(d, 4 + r, m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]);
    ExpectConstant(d, 24 + r, m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]);
  }
  // c8, c9 and c11 hold rows 0, 1 and 3 of the same matrix untransposed. The place of row 2, c10,
  // is taken by fixed numbers.
  ExpectConstant(d, 8, m.m[0][0], m.m[0][1], m.m[0][2], m.m[0][3]);
  ExpectConstant(d, 9, m.m[1][0], m.m[1][1], m.m[1][2], m.m[1][3]);
  ExpectConstant(d, 10, 1.0f, 1000.0f, 1000.0f, 0.0f);
  ExpectConstant(d, 11, m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]);
  ExpectConstant(d, 20, 0.0f, 10.0f, 5.0f, 0.0f);
  // The frustum was rebuilt: a point ahead of the eye is inside every plane, one behind is not.
  auto inside = [&rig](const Vec3& p) {
    for (const Vec4& plane : rig.saver->sceneContext.viewFrustum)
      if (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w < 0.0f) return false;
    return true;
  };
  // The planes face inwards, so a negative distance to one of them is enough to be outside. From
  // the eye at z = 3, the first point lies 10 ahead and the second 10 behind.
  EXPECT_TRUE(inside(Vec3(1.0f, 2.0f, 13.0f)));
  EXPECT_FALSE(inside(Vec3(1.0f, 2.0f, -7.0f)));
}

TEST(SceneFrame, ZeroElapsedTimeChangesNoTimerButStillRenders) {
  SceneRig rig;
  rig.saver->sceneContext.windPhase = 0.5f;
  rig.saver->fadePauseTimer.timer = 1.0f;
  ASSERT_EQ(0, rig.saver->UpdateFrame(rig.device, 0.0f));
  EXPECT_FLOAT_EQ(0.5f, rig.saver->sceneContext.windPhase);
  EXPECT_FLOAT_EQ(1.0f, rig.saver->fadePauseTimer.timer);
  // Counted just before the call, so the check holds even if something presented earlier.
  int presents = rig.Trace()->PresentCount();
  EXPECT_EQ(0, rig.saver->RenderFrame(rig.device));
  EXPECT_EQ(presents + 1, rig.Trace()->PresentCount());
}

TEST(SceneFrame, FadeDecaysOnlyOnceThePauseTimerPassesTwo) {
  SceneRig rig;
  ShotFade& fade = rig.saver->shotFade;
  fade.enabled = true;
  // A false direction makes alpha fall, by speed for each time unit.
  fade.direction = false;
  fade.speed = 30.0f;
  fade.alpha = 255.0f;
  rig.saver->fadePauseTimer = FadePauseTimer{};
  // The first period is 2.0: passing it restarts the timer before the fade may decay.
  rig.saver->UpdateFrame(rig.device, 210.0f);
  EXPECT_EQ(0.0f, rig.saver->fadePauseTimer.timer);
  // The new period may land anywhere from 30 to 40, so only its range is checked. Being at least
  // 30, it can't run out during the few units left in this test.
  EXPECT_GE(rig.saver->fadePauseTimer.period, 30.0f);
  EXPECT_LE(rig.saver->fadePauseTimer.period, 40.0f);
  rig.saver->UpdateFrame(rig.device, 150.0f);  // timer 1.5
  rig.saver->UpdateFrame(rig.device, 50.0f);   // timer 2.0: still held
  // 1.5 + 0.5 gives exactly 2.0, and the hold ends only above that. An unchanged 255 also shows
  // that the first call, 2.1 units long, restarted the timer without any decay.
  EXPECT_EQ(255.0f, fade.alpha);
  rig.saver->UpdateFrame(rig.device, 10.0f);  // timer 2.1: 0.1 units of decay
  // 30 a unit times 0.1 is 3, so 255 falls to 252; the full unit after it takes another 30, down
  // to 222.
  EXPECT_NEAR(252.0f, fade.alpha, 1e-3f);
  rig.saver->UpdateFrame(rig.device, 100.0f);
  EXPECT_NEAR(222.0f, fade.alpha, 1e-3f);
}

TEST(SceneFrame, LostDeviceSkipsTheFrameAndAResetRefreshesTheClock) {
  SceneRig rig;
  // Differs from the host's 777, so the checks can tell an untouched clock from a refreshed one.
  rig.saver->frameClock.lastFrameTime = 5.0f;
  rig.host.SetTime(777);
  rig.Trace()->LoseDevice();
  rig.saver->sceneContext.windPhase = 0.0f;
  // While the device is lost the call reports success and changes neither the wind nor the clock,
  // so the caller can simply go on calling.
  EXPECT_EQ(0, rig.saver->UpdateFrame(rig.device, 100.0f));
  EXPECT_EQ(0.0f, rig.saver->sceneContext.windPhase);
  EXPECT_EQ(5.0f, rig.saver->frameClock.lastFrameTime);
  rig.Trace()->AllowReset();
  // Once a reset is possible, the error is passed to the caller and the clock takes the host's
  // current time, so the time spent lost doesn't count as one long frame. The wind still stands,
  // as this call doesn't advance the scene either.
  EXPECT_EQ(D3DERR_DEVICENOTRESET, rig.saver->UpdateFrame(rig.device, 100.0f));
  EXPECT_EQ(777.0f, rig.saver->frameClock.lastFrameTime);
  EXPECT_EQ(0.0f, rig.saver->sceneContext.windPhase);
}

}  // namespace

namespace {

TEST(SceneFrame, RenderFrameClearsDrawsBlendsTheFadeOnlyWhileVisibleAndPresents) {
  for (float alpha : {0.0f, 100.0f}) {
    SceneRig rig;
    // The rig doesn't create the fade's target itself, so it is made here before the fade can be
    // drawn. A new rig for each alpha keeps the two runs apart.
    rig.saver->shotFade.CreateFadeTarget(rig.device, rig.saver->bufferPool, D3DFMT_X8R8G8B8,
                                         D3DFMT_D16);
    rig.saver->shotFade.alpha = alpha;
    std::size_t mark = rig.Log().Mark();
    EXPECT_EQ(0, rig.saver->RenderFrame(rig.device));
    std::vector<TraceCall> calls = StateCalls(rig.Log().Since(mark));
    // Keeps calls[0], calls[1] and the last two entries distinct and in range.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ("BeginScene", calls[0].name);
    EXPECT_TRUE(Matches(calls[1], {"Clear", {0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF}}))
        << calls[1].Text();
    EXPECT_FLOAT_EQ(1.0f, calls[1].data.at(0));
    EXPECT_EQ("Present", calls.back().name);
    // EndScene has to come directly before Present, with no state change between them.
    EXPECT_EQ("EndScene", calls[calls.size() - 2].name);
    // Right after the scene's last row: the fade, enabled by alpha blending, or nothing.
    const Expect sequence[4] = {RS(D3DRS_ZENABLE, TRUE), RS(D3DRS_ALPHABLENDENABLE, FALSE),
                                RS(D3DRS_ALPHABLENDENABLE, TRUE), RS(D3DRS_ZENABLE, FALSE)};
    bool fadeFollows = false;
    for (std::size_t i = 0; i + 4 <= calls.size() && !fadeFollows; ++i) {
      bool all = true;
      for (std::size_t k = 0; k < 4 && all; ++k) all = Matches(calls[i + k], sequence[k]);
      fadeFollows = all;
    }
    // Works both ways: at alpha 100 the run must occur, and at alpha 0 it must occur nowhere in
    // the frame.
    EXPECT_EQ(alpha > 0.0f, fadeFollows) << alpha;
  }
}

}  // namespace
