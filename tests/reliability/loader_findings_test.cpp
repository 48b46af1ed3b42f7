// Inputs the loader fuzzers found, reduced to the fields that matter. Each once reached undefined
// behaviour (a float or integer out of range) that the sanitized build reports; in a plain build
// it showed as a wrong colour or pose, which is what these check.

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "scene/device_matrix.h"
#include "scene/elements/mesh_model.h"
#include "scene/elements/model_file_builder.h"
#include "scene/elements/scene_map.h"
#include "scene/scene_context.h"

namespace {

using LoaderFindingsTest = ElementTest;

// One map entry at (0, 0, depth) with the given fog range, using model 0 of a one-model map.
FileImage MapWithFog(float depth, float fogStart, float fogEnd) {
  FileImage f;
  f.I32(1).Str("missing.EMD").Str("missing.ESA").I32(50);
  f.I32(1);
  f.F32(0).F32(0).F32(depth).F32(2.0f);
  for (int i = 0; i < 16; ++i) f.F32(i % 5 == 0 ? 1.0f : 0.0f);
  f.F32(fogStart).F32(fogEnd).F32(-1.0f).F32(0).F32(0);
  f.I32(0).F32(1.0f).F32(0).F32(0).F32(0);
  f.I32(-1).I32(0).I32(0).I32(0).I32(0);
  return f;
}

TEST_F(LoaderFindingsTest, MapFogWithNaNEndTakesTheNearFogColour) {
  SetDeviceTransform(device_, D3DTS_VIEW, Mat4Identity());
  struct Case {
    const char* what;
    float fogEnd;
    DWORD colour;
  } cases[] = {
      {"NaN end", std::numeric_limits<float>::quiet_NaN(), 0xFF094A6F},
      {"finite end (unchanged)", 0.0f, 0xFF0C699B},  // 75 of 150 units: half way
  };
  for (const Case& c : cases) {
    FileImage file = MapWithFog(75.0f, 0.0f, c.fogEnd);
    SceneMap map;
    map.LoadMap(buffers_, textures_, "Data/Map.emp", file.data(), file.size());
    ASSERT_EQ(1, map.entryCount) << c.what;
    const auto mark = Log().Mark();
    map.DrawMap(device_, scene_);
    std::vector<DWORD> colours;
    for (const TraceCall& call : Log().Since(mark))
      if (call.name == "SetRenderState" && call.Arg(0) == static_cast<DWORD>(D3DRS_FOGCOLOR))
        colours.push_back(call.Arg(1));
    ASSERT_FALSE(colours.empty()) << c.what;
    EXPECT_EQ(c.colour, colours.front()) << c.what;  // the entry's own fog; the far fog follows
  }
}

TEST_F(LoaderFindingsTest, AnimationKeysFarApartInTimeInterpolateBetweenThem) {
  TestMesh m;
  m.material = -1;
  m.positions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  m.normals = {{0, 0, 1}};
  m.facePositions = {0, 1, 2};
  m.faceNormals = {0, 0, 0};
  m.positionLinks = {{{0, 1.0f, {1, 0, 0}}}, {{0, 1.0f, {0, 1, 0}}}, {{0, 1.0f, {0, 0, 1}}}};
  m.normalLinks = {{{0, 1.0f, {0, 0, 1}}}};
  FileImage model = ModelFile({}, {"root"}, {m});
  CMeshModel mesh;
  ASSERT_EQ(S_OK, mesh.LoadModel(buffers_, "fish.EMD", OwnedCopy(model), model.size()));
  // Keys at the most negative time and at 40: their distance does not fit 32 bits.
  FileImage animation = AnimationFile(
      400, 40, 1, {{INT_MIN, {0, 0, 0}, {0, 0, 0, 1}}, {40, {10, 0, 0}, {0, 0, 0, 1}}});
  ASSERT_EQ(S_OK, mesh.LoadAnimation("fish.ESA", OwnedCopy(animation), animation.size()));
  mesh.AnimateModel(buffers_, 20.0f);
  const float expected = 10.0f * static_cast<float>((20.0 - INT_MIN) / (40.0 - INT_MIN));
  EXPECT_NEAR(expected, mesh.bones[0].full.m[3][0], 1e-4f);
}

TEST_F(LoaderFindingsTest, AnimationStepFarBelowTheLengthPicksTheLastKeys) {
  TestMesh m;
  m.material = -1;
  m.positions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  m.normals = {{0, 0, 1}};
  m.facePositions = {0, 1, 2};
  m.faceNormals = {0, 0, 0};
  m.positionLinks = {{{0, 1.0f, {1, 0, 0}}}, {{0, 1.0f, {0, 1, 0}}}, {{0, 1.0f, {0, 0, 1}}}};
  m.normalLinks = {{{0, 1.0f, {0, 0, 1}}}};
  FileImage model = ModelFile({}, {"root"}, {m});
  CMeshModel mesh;
  ASSERT_EQ(S_OK, mesh.LoadModel(buffers_, "fish.EMD", OwnedCopy(model), model.size()));
  // A step of 1 over the longest length: the key index of a late time passes 32 bits.
  FileImage animation = AnimationFile(INT_MAX, 1, 1,
                                      {{0, {0, 0, 0}, {0, 0, 0, 1}},
                                       {1, {1, 0, 0}, {0, 0, 0, 1}},
                                       {INT_MAX, {3, 0, 0}, {0, 0, 0, 1}}});
  ASSERT_EQ(S_OK, mesh.LoadAnimation("fish.ESA", OwnedCopy(animation), animation.size()));
  mesh.AnimateModel(
      buffers_,
      2147483648.0f);  // exactly the length (INT_MAX as a float): kept, past every int32_t
  EXPECT_TRUE(std::isfinite(mesh.bones[0].full.m[3][0]));
  EXPECT_NEAR(3.0f, mesh.bones[0].full.m[3][0], 2.0f);  // between the last two keys
}

}  // namespace
