#include <cmath>

#include "scene/elements/mesh_model.h"
#include "scene/elements/model_file_builder.h"

namespace {

class ModelAnimationTest : public ElementTest {
 protected:
  // A one-bone model whose single triangle is fully linked to the bone: its posed corners are
  // the link vectors moved by the bone's key position.
  CMeshModel SkinnedTriangle(float zeroLinkWeight = 1.0f) {
    TestMesh m;
    m.material = -1;
    m.positions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    m.normals = {{0, 0, 1}};
    m.facePositions = {0, 1, 2};
    m.faceNormals = {0, 0, 0};
    m.positionLinks = {
        {{0, 1.0f, {1, 0, 0}}}, {{0, 1.0f, {0, 1, 0}}}, {{0, zeroLinkWeight, {0, 0, 1}}}};
    m.normalLinks = {{{0, 1.0f, {0, 0, 1}}}};
    FileImage f = ModelFile({}, {"root"}, {m});
    CMeshModel model;
    EXPECT_EQ(S_OK, model.LoadModel(buffers_, "fish.EMD", OwnedCopy(f), f.size()));
    return model;
  }
  static HRESULT Attach(CMeshModel& model, const FileImage& esa) {
    return model.LoadAnimation("fish.ESA", OwnedCopy(esa), esa.size());
  }
  static Vec4 Identity() { return {0, 0, 0, 1}; }
};

// Keys every 100 ticks moving the bone along x by 1 per key, the last one at 466.
std::vector<TestKey> StepKeys(int length) {
  std::vector<TestKey> keys;
  for (int t = 0; t < length; t += 100) keys.push_back({t, {t / 100.0f, 0, 0}, {0, 0, 0, 1}});
  keys.push_back({length, {5.0f, 0, 0}, {0, 0, 0, 1}});
  return keys;
}

TEST_F(ModelAnimationTest, KeyPairAndWrapFollowTheTime) {
  CMeshModel model = SkinnedTriangle();
  ASSERT_EQ(S_OK, Attach(model, AnimationFile(466, 100, 1, StepKeys(466))));
  struct Case {
    float time;
    float expectedTime;
    float boneX;
  } cases[] = {
      {430.0f, 430.0f, 4.0f + 30.0f / 66.0f},  // keys 4 (400) and 5 (466)
      {466.0f, 466.0f, 5.0f},                  // exactly the length is kept
      {1000.0f, 68.0f, 0.68f},                 // two laps folded away
      {470.0f, 4.0f, 0.04f},
  };
  for (const Case& c : cases) {
    model.animationTime = c.time;
    model.AnimateModel(buffers_, 0.0f);
    EXPECT_FLOAT_EQ(c.expectedTime, model.animationTime) << c.time;
    EXPECT_NEAR(c.boneX, model.bones[0].full.m[3][0], 1e-5f) << c.time;
  }
}

TEST_F(ModelAnimationTest, TimeAtTheLengthOnAStepBoundaryUsesTheLastInterval) {
  CMeshModel model = SkinnedTriangle();
  ASSERT_EQ(S_OK, Attach(model, AnimationFile(500, 100, 1, StepKeys(500))));
  model.animationTime = 500.0f;
  model.AnimateModel(buffers_, 0.0f);
  EXPECT_FLOAT_EQ(5.0f, model.bones[0].full.m[3][0]);  // keys 4 and 5 with t = 1
}

TEST_F(ModelAnimationTest, OppositeQuaternionsDoNotSpin) {
  CMeshModel model = SkinnedTriangle();
  const float h = std::sqrt(0.5f);
  // A quarter turn about y and its negation: the same rotation, so halfway is that rotation.
  std::vector<TestKey> keys = {{0, {0, 0, 0}, {0, h, 0, h}}, {100, {0, 0, 0}, {0, -h, 0, -h}}};
  ASSERT_EQ(S_OK, Attach(model, AnimationFile(100, 100, 1, keys)));
  model.animationTime = 50.0f;
  model.AnimateModel(buffers_, 0.0f);
  const Mat4& r = model.bones[0].rotationOnly;
  EXPECT_NEAR(0.0f, r.m[0][0], 1e-5f);
  EXPECT_NEAR(-1.0f, r.m[0][2], 1e-5f);  // x turns to -z for a quarter turn about +y
  EXPECT_NEAR(1.0f, r.m[1][1], 1e-5f);
}

TEST_F(ModelAnimationTest, SlerpHalfwayBetweenIdentityAndAQuarterTurn) {
  CMeshModel model = SkinnedTriangle();
  const float h = std::sqrt(0.5f);
  std::vector<TestKey> keys = {{0, {0, 0, 0}, Identity()}, {100, {0, 0, 0}, {0, h, 0, h}}};
  ASSERT_EQ(S_OK, Attach(model, AnimationFile(100, 100, 1, keys)));
  model.animationTime = 50.0f;
  model.AnimateModel(buffers_, 0.0f);
  // An eighth of a turn: cos 45 on the diagonal.
  EXPECT_NEAR(std::cos(3.14159265f / 4), model.bones[0].rotationOnly.m[0][0], 1e-5f);
  auto v = Contents<SceneVertex2>(PoolBuffer(model.meshes[0].vertexBuffer));
  EXPECT_NEAR(std::cos(3.14159265f / 4), v[0].position.x, 1e-5f);  // the skinned corner moved
}

TEST_F(ModelAnimationTest, VertexWhoseLinksSumToZeroKeepsItsBufferValue) {
  CMeshModel model = SkinnedTriangle(0.0f);
  std::vector<TestKey> keys = {{0, {2, 0, 0}, Identity()}, {100, {2, 0, 0}, Identity()}};
  ASSERT_EQ(S_OK, Attach(model, AnimationFile(100, 100, 1, keys)));
  // Bone at x = 2: corners 0 and 1 move; corner 2's single link has weight 0, so its sum is
  // exactly zero and the buffer keeps its bind pose (0, 0, 1).
  model.animationTime = 10.0f;
  model.AnimateModel(buffers_, 0.0f);
  auto v = Contents<SceneVertex2>(PoolBuffer(model.meshes[0].vertexBuffer));
  EXPECT_EQ(3.0f, v[0].position.x);
  EXPECT_EQ(2.0f, v[1].position.x);
  EXPECT_EQ(0.0f, v[2].position.x);
  EXPECT_EQ(1.0f, v[2].position.z);
}

TEST_F(ModelAnimationTest, ModelWithoutAnimationStaysInBindPose) {
  CMeshModel model = SkinnedTriangle();
  const auto mark = Log().Mark();
  model.animationTime = 300.0f;
  model.AnimateModel(buffers_, 10.0f);
  EXPECT_TRUE(Log().Since(mark).empty());
  EXPECT_EQ(300.0f, model.animationTime);
}

TEST_F(ModelAnimationTest, MalformedAnimationsAreRefused) {
  std::vector<TestKey> one = {{0, {0, 0, 0}, Identity()}};
  std::vector<TestKey> two = {{0, {0, 0, 0}, Identity()}, {100, {1, 0, 0}, Identity()}};
  std::vector<TestKey> sameTime = {{0, {0, 0, 0}, Identity()}, {0, {1, 0, 0}, Identity()}};
  FileImage mismatched = AnimationFile(100, 100, 1, two);
  mismatched.bytes[8 + 4 + 32] = 3;  // the rotation track claims three keys
  struct Case {
    const char* what;
    FileImage file;
  } cases[] = {
      {"one key", AnimationFile(100, 100, 1, one)},
      {"zero step", AnimationFile(100, 0, 1, two)},
      {"zero interval", AnimationFile(100, 100, 1, sameTime)},
      {"tracks of different lengths", mismatched},
      {"fewer bone records than bones", AnimationFile(100, 100, 0, two)},
  };
  for (const Case& c : cases) {
    CMeshModel model = SkinnedTriangle();
    EXPECT_EQ(E_FAIL, Attach(model, c.file)) << c.what;
    EXPECT_FALSE(model.animationLoaded) << c.what;
  }
}

}  // namespace
