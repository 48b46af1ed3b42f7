/*
 * Checks the sky box from the vertices it builds, through the sets it loads, to the device calls
 * it makes while drawing. The tests that draw call BuildSkyBox and LoadSkyBox first, while the
 * short-file test needs only the loader. Results are read back from the pooled vertex buffer, the
 * public set table and the device's call log.
 */
#include "scene/elements/sky_box.h"

#include "math/view_matrix.h"
#include "scene/device_matrix.h"
#include "scene/elements/element_fixture.h"

namespace {

class SkyBoxTest : public ElementTest {};

// The image is a 32-bit set count followed by six names per set. The order of the names fixes the
// face index, so "up", the fifth, ends up in faces[4].
FileImage OneSetFile() {
  FileImage f;
  f.I32(1);
  for (const char* face : {"bk", "ft", "rt", "lf", "up", "dn"})
    f.Str(std::string("Texture/SkyBox/sky_") + face + ".jpg");
  return f;
}

TEST_F(SkyBoxTest, BoxIsBuiltFromTheFaceTable) {
  SkyBox sky;
  sky.BuildSkyBox(device_, buffers_);
  auto v = Contents<SceneVertex>(PoolBuffer(sky.vertexBuffer));
  // Six faces of two triangles make 36 vertices, six per face in table order: index 18 starts face
  // 3 and index 30 starts face 5.
  ASSERT_EQ(36u, v.size());
  EXPECT_EQ(-1000.0f, v[1].position.x);
  EXPECT_EQ(750.0f, v[1].position.y);
  EXPECT_EQ(1000.0f, v[1].position.z);
  EXPECT_EQ(1.0f - 0.0025f, v[1].u);
  EXPECT_EQ(0.0025f, v[1].v);
  EXPECT_EQ(1.0f, v[30].normal.y);   // the floor's normal points up into the box
  EXPECT_EQ(-1.0f, v[18].normal.x);  // the +X wall's normal points back toward -X
  for (const SceneVertex& corner : v) EXPECT_EQ(0xFFFFFFFFu, corner.color);
}

TEST_F(SkyBoxTest, DrawsAroundTheEyeAndRestoresTheView) {
  SkyBox sky;
  sky.BuildSkyBox(device_, buffers_);
  FileImage file = OneSetFile();
  sky.LoadSkyBox("Data/SkyBox.esb", file.data(), file.size());
  ASSERT_EQ(1, sky.setCount);
  EXPECT_STREQ("Texture/SkyBox/sky_up.jpg", sky.sets[0].faces[4].name);

  Mat4 view;
  ViewMatrixLookAt(view, {500, 20, -300}, {501, 20, -300}, {0, 1, 0});
  SetDeviceTransform(device_, D3DTS_VIEW, view);

  std::vector<Mat4> viewsAtDraws;
  // The hook returns D3D_OK, so no call fails. It samples the view at the moment of each draw,
  // which could not be seen afterwards because the view is restored.
  context_->config.failWhen = [&](const TraceCall& call) {
    if (call.name == "DrawPrimitive")
      viewsAtDraws.push_back(FromDeviceMatrix(device_->Transform(D3DTS_VIEW)));
    return D3D_OK;
  };
  sky.DrawSkyBox(device_, scene_, 0);
  ASSERT_EQ(6u, viewsAtDraws.size());
  for (const Mat4& m : viewsAtDraws) {
    EXPECT_EQ(0.0f, m.m[3][0]);
    EXPECT_EQ(0.0f, m.m[3][1]);
    EXPECT_EQ(0.0f, m.m[3][2]);
    EXPECT_EQ(view.m[0][0], m.m[0][0]);  // the rotation stays
  }
  const Mat4 after = FromDeviceMatrix(device_->Transform(D3DTS_VIEW));
  EXPECT_EQ(0, std::memcmp(&after, &view, sizeof view));
  const auto draws = device_->Draws();
  ASSERT_EQ(6u, draws.size());
  for (int k = 0; k < 6; ++k) EXPECT_EQ(2u, draws[k].primitiveCount);
}

TEST_F(SkyBoxTest, SetOutsideTheTableDrawsNothingAndKeepsTheView) {
  SkyBox sky;
  sky.BuildSkyBox(device_, buffers_);
  FileImage file = OneSetFile();
  sky.LoadSkyBox("Data/SkyBox.esb", file.data(), file.size());
  // With one set loaded, 1 is the first index past the end and -1 lies below the start. The empty
  // log means the range check comes before any device call.
  for (int set : {1, -1}) {
    const auto mark = Log().Mark();
    sky.DrawSkyBox(device_, scene_, set);
    EXPECT_TRUE(Log().Since(mark).empty()) << "set " << set;
  }
}

TEST_F(SkyBoxTest, ShortFileKeepsOnlyCompleteSets) {
  FileImage file = OneSetFile();
  file.bytes[0] = 3;  // announces three sets, holds one and the start of another
  file.Str("Texture/SkyBox/next_bk.jpg");
  SkyBox sky;
  sky.LoadSkyBox("Data/SkyBox.esb", file.data(), file.size());
  EXPECT_EQ(1, sky.setCount);
  // Loading again into the same object must replace the earlier count of 1, not keep it.
  sky.LoadSkyBox("Data/SkyBox.esb", file.data(), 3);  // not even the count
  EXPECT_EQ(0, sky.setCount);
}

}  // namespace
