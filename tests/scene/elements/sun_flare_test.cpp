#include "scene/elements/sun_flare.h"

#include <cmath>

#include "math/view_matrix.h"
#include "scene/device_matrix.h"
#include "scene/elements/element_fixture.h"

namespace {

constexpr float kPi = 3.14159265f;

class SunFlareTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    sun.CreateSunQuad(device_);
    sun.LoadSunTextures(textures_);  // sets the sizes, cones, colour and flare table
    sun.azimuth = 45.0f;
    sun.elevation = 29.0f;
    sun.distance = 100.0f;
    // The scene's projection: 54 x 44 degree field of view, near 0.05, far 300.
    Mat4 p = Mat4Identity();
    p.m[0][0] = 1.0f / std::tan(0.94247776f / 2);
    p.m[1][1] = 1.0f / std::tan(0.7679449f / 2);
    p.m[2][2] = 300.0f / (300.0f - 0.05f);
    p.m[2][3] = 1.0f;
    p.m[3][2] = -0.05f * 300.0f / (300.0f - 0.05f);
    SetDeviceTransform(device_, D3DTS_PROJECTION, p);
    SetDeviceTransform(device_, D3DTS_WORLD, Mat4Identity());
  }

  // Looks from the origin at the sun's azimuth, `below` degrees under its elevation.
  void LookBelowSun(float below) {
    const float e = (29.0f - below) * kPi / 180.0f, a = 45.0f * kPi / 180.0f;
    Mat4 view;
    ViewMatrixLookAt(view, {0, 0, 0},
                     {std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)},
                     {0, 1, 0});
    SetDeviceTransform(device_, D3DTS_VIEW, view);
  }

  // The quad written for each draw of the last call, as (left, top, right, bottom) in pixels
  // and the colour.
  struct Quad {
    float left, top, right, bottom;
    DWORD colour;
  };
  std::vector<Quad> CaptureQuads(void (SunFlare::*draw)(IDirect3DDevice8*, const SceneContext&,
                                                        float),
                                 float brightness) {
    std::vector<Quad> quads;
    context_->config.failWhen = [&](const TraceCall& call) {
      if (call.name == "DrawPrimitive") {
        auto v = Contents<ScreenVertex>(sun.quadBuffer);
        quads.push_back({v[1].x, v[1].y, v[2].x, v[2].y, v[0].color});
      }
      return D3D_OK;
    };
    (sun.*draw)(device_, scene_, brightness);
    context_->config.failWhen = nullptr;
    return quads;
  }

  SunFlare sun;
};

TEST_F(SunFlareTest, QuadStartsAsATexturedStripBehindEverything) {
  auto v = Contents<ScreenVertex>(sun.quadBuffer);
  ASSERT_EQ(4u, v.size());
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(0.99f, v[i].z);
    EXPECT_EQ(0.5f, v[i].rhw);
    EXPECT_EQ(uv[i][0], v[i].u);
    EXPECT_EQ(uv[i][1], v[i].v);
  }
}

TEST_F(SunFlareTest, GlowGrowsTowardTheCentreOfView) {
  struct Case {
    float angle;
    float height;  // viewport fractions; 0 = not drawn
  } cases[] = {{0.0f, 1.1f}, {11.0f, 0.725f}, {22.5f, 0.35f}, {31.5f, 0.35f}, {33.0f, 0.0f}};
  for (const Case& c : cases) {
    LookBelowSun(c.angle);
    auto quads = CaptureQuads(&SunFlare::DrawSun, 1.0f);
    if (c.height == 0.0f) {
      EXPECT_TRUE(quads.empty()) << c.angle;
      continue;
    }
    ASSERT_EQ(1u, quads.size()) << c.angle;
    EXPECT_NEAR(c.angle, sun.sunAngle, 0.01f);
    EXPECT_NEAR(c.height * 480.0f, quads[0].bottom - quads[0].top, 0.5f) << c.angle;
    EXPECT_NEAR(0.75f * c.height * 640.0f, quads[0].right - quads[0].left, 0.5f) << c.angle;
    EXPECT_EQ(0xFFE6B437u, quads[0].colour);  // (230, 180, 55)
  }
}

TEST_F(SunFlareTest, LookingStraightAtTheSunCentresTheGlow) {
  LookBelowSun(0.0f);
  auto quads = CaptureQuads(&SunFlare::DrawSunFlare, 1.0f);
  ASSERT_EQ(7u, quads.size());
  EXPECT_EQ(0xFF675018u, quads[0].colour);  // the dimmed glow
  for (const Quad& q : quads) {
    EXPECT_NEAR(320.0f, (q.left + q.right) / 2, 0.5f);  // every element collapses on the centre
    EXPECT_NEAR(240.0f, (q.top + q.bottom) / 2, 0.5f);
  }
}

TEST_F(SunFlareTest, SunBehindTheCameraDrawsNothing) {
  const float a = 45.0f * kPi / 180.0f;
  Mat4 view;
  ViewMatrixLookAt(view, {0, 0, 0}, {-std::cos(a), 0.0f, -std::sin(a)}, {0, 1, 0});
  SetDeviceTransform(device_, D3DTS_VIEW, view);
  EXPECT_TRUE(CaptureQuads(&SunFlare::DrawSun, 1.0f).empty());
  EXPECT_TRUE(CaptureQuads(&SunFlare::DrawSunFlare, 1.0f).empty());
}

TEST_F(SunFlareTest, FlareElementsLieOnTheLineThroughTheCentre) {
  // Turn the view so the sun stands off centre, then check each element against the line from
  // the sun's screen point through the centre.
  const float e = 25.0f * kPi / 180.0f, a = 50.0f * kPi / 180.0f;
  Mat4 view;
  ViewMatrixLookAt(view, {0, 0, 0},
                   {std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)}, {0, 1, 0});
  SetDeviceTransform(device_, D3DTS_VIEW, view);
  auto quads = CaptureQuads(&SunFlare::DrawSunFlare, 0.5f);
  ASSERT_EQ(7u, quads.size());
  const float sx = (quads[0].left + quads[0].right) / 2 / 640.0f;
  const float sy = (quads[0].top + quads[0].bottom) / 2 / 480.0f;
  EXPECT_EQ(0xFF33280Cu, quads[0].colour);  // glow dimmed by 0.45 and halved: (51, 40, 12)
  for (int i = 0; i < 6; ++i) {
    const FlareElement& element = sun.elements[i];
    const Quad& q = quads[1 + i];
    EXPECT_NEAR((0.5f - (sx - 0.5f) * element.position) * 640.0f, (q.left + q.right) / 2, 0.05f)
        << i;
    EXPECT_NEAR((0.5f - (sy - 0.5f) * element.position) * 480.0f, (q.top + q.bottom) / 2, 0.05f)
        << i;
    EXPECT_NEAR(element.size * 480.0f, q.bottom - q.top, 0.01f);
    EXPECT_EQ(127u, q.colour >> 24);  // brightness 0.5 halves the alpha
  }
}

}  // namespace
