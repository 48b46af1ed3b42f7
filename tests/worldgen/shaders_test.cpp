// The four vertex shaders of the scene pack, assembled by the program's assembler and run on the
// CPU interpreter with the constants their draws set.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/d3dx8/shader_assembler.h"
#include "platform/d3dx8/vs11_interpreter.h"
#include "world_pack_fixture.h"

namespace {

constexpr float kPi = 3.1415927f;

class ShaderTest : public ::testing::Test {
 protected:
  void Load(const char* name) {
    std::vector<std::uint8_t> text = worldtest::Pack(453).Extract(name);
    ASSERT_FALSE(text.empty()) << name;
    std::string error;
    ASSERT_EQ(S_OK,
              Vs11Assemble(reinterpret_cast<const char*>(text.data()), text.size(), tokens_, error))
        << name << ": " << error;
    ASSERT_EQ(S_OK, Vs11Decode(tokens_.data(), tokens_.size(), program_));
  }
  void Set(int reg, float x, float y, float z, float w) {
    float* c = m_.constant[reg];
    c[0] = x;
    c[1] = y;
    c[2] = z;
    c[3] = w;
  }
  void Input(int reg, float x, float y, float z, float w = 1) {
    float* v = m_.input[reg];
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
  }
  // c[first..first+3] as the identity: the transform leaves positions as they are.
  void Identity(int first) {
    for (int i = 0; i < 4; ++i) Set(first + i, i == 0, i == 1, i == 2, i == 3);
  }
  void Run() { Vs11Run(program_, m_); }

  std::vector<std::uint32_t> tokens_;
  Vs11Program program_;
  Vs11Machine m_;
};

// The waterfall: the constants of the spray draw, the view without rotation. The program hands
// every particle the corners of a square of half-size 1; the shader draws only the card of it
// that the picture covers, so each corner is checked as a point of that square.
class WaterfallShaderTest : public ShaderTest {
 protected:
  void SetUp() override {
    Load("shaders\\WaterFall.vsh");
    Set(0, 0, 0.5f, 1, 2);
    Set(21, 5.5134954f, 0.18137315f, 5.5134954f, 10.05f);
    Set(22, 3, 8, 0, 0);
    Identity(4);
    Identity(26);
  }
  void Particle(float scenePhase, float particlePhase, float size, float cornerX = 1,
                float cornerY = 1) {
    Set(1, scenePhase, 0, 0, 0);
    Input(0, cornerX, cornerY, 0);
    Input(3, 33, 28, -4.5f);   // particle start
    Input(5, 1, 1, 1, 0.18f);  // colour
    Input(7, (cornerX + 1) / 2, (1 - cornerY) / 2, 0,
          1);  // the square's uv, as the program writes it
    Input(8, size, particlePhase, 0, 1);
    Run();
  }
  // Where the particle is on its fall and how large its square is, from the phases.
  struct Place {
    float x, y, half;
  };
  static Place PlaceAt(float phase, float size) {
    const float f = phase / 5.5134954f - std::floor(phase / 5.5134954f), theta = f * 5.5134954f;
    return {33 - theta, 28 - theta * theta, (3 * f + 1) * size};
  }
  // The corner's offset from the particle's place in units of its square's half-size.
  void InSquare(const Place& p, float out[2]) const {
    out[0] = (m_.position[0] - p.x) / p.half;
    out[1] = (m_.position[1] - p.y) / p.half;
  }
};

TEST_F(WaterfallShaderTest, ParticleAtPhaseZeroSitsAtItsStart) {
  // The card lies in the particle's square below its place, so the water that has only just left
  // the lip draws nothing above it; the texture's corners are the card's.
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  float low = 1, high = -1, left = 1, right = -1;
  for (const auto& c : corners) {
    Particle(0, 0, 1.5f, c[0], c[1]);
    float q[2];
    InSquare(PlaceAt(0, 1.5f), q);
    EXPECT_NEAR(-4.5f, m_.position[2], 1e-4);
    EXPECT_NEAR(1, m_.position[3], 1e-5);
    EXPECT_GE(q[0], -1 - 1e-4f);
    EXPECT_LE(q[0], 1 + 1e-4f);
    EXPECT_GE(q[1], -1 - 1e-4f);
    EXPECT_LE(q[1], 1e-4f) << "corner above the particle's place";
    EXPECT_NEAR((c[0] + 1) / 2, m_.texcoord[0][0], 1e-5);
    EXPECT_NEAR((1 - c[1]) / 2, m_.texcoord[0][1], 1e-5);
    low = std::min(low, q[1]), high = std::max(high, q[1]);
    left = std::min(left, q[0]), right = std::max(right, q[0]);
  }
  // A card, not a sliver: it spans much of the square's width and reaches its bottom.
  EXPECT_GT(right - left, 0.5f);
  EXPECT_NEAR(-1, low, 1e-4);
  EXPECT_GT(high - low, 0.5f);
}

TEST_F(WaterfallShaderTest, ParticleAtPhaseTwoHasFallenAlongTheCurve) {
  // f = 0.3627, theta = 2.0, square 2.088 x its size; 2 toward -x and 4 down. Each corner sits at
  // the same point of the square as at phase 0 and with another size: the picture moves and grows
  // with the square.
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  for (const auto& c : corners) {
    Particle(0, 0, 1.5f, c[0], c[1]);
    float start[2];
    InSquare(PlaceAt(0, 1.5f), start);
    Particle(0, 2.0f, 1.5f, c[0], c[1]);
    const Place p = PlaceAt(2.0f, 1.5f);
    EXPECT_NEAR(2.0f, 33 - p.x, 1e-4);
    EXPECT_NEAR(4.0f, 28 - p.y, 1e-3);
    EXPECT_NEAR(2.088f * 1.5f, p.half, 1e-3);
    float fallen[2];
    InSquare(p, fallen);
    EXPECT_NEAR(start[0], fallen[0], 1e-3);
    EXPECT_NEAR(start[1], fallen[1], 1e-3);
    EXPECT_NEAR(-4.5f, m_.position[2], 1e-4);
    Particle(0, 2.0f, 2.5f, c[0], c[1]);
    float larger[2];
    InSquare(PlaceAt(2.0f, 2.5f), larger);
    EXPECT_NEAR(start[0], larger[0], 1e-3);
    EXPECT_NEAR(start[1], larger[1], 1e-3);
  }
  // The particle's values pass through.
  EXPECT_FLOAT_EQ(2.5f, m_.texcoord[1][0]);
  EXPECT_FLOAT_EQ(2.0f, m_.texcoord[1][1]);
  EXPECT_FLOAT_EQ(0.18f, m_.color[0][3]);
}

TEST_F(WaterfallShaderTest, CardShrinksToAPointOnceUnderThePool) {
  // The pool's surface is at 0: a particle lower than that has its whole card under the water
  // (the card hangs below the particle), so it costs no fill. Just above, it still draws.
  const float cases[][2] = {{5.0f, 1}, {5.2f, 1}, {5.3f, 0}, {5.45f, 0}};  // theta, drawn
  for (const auto& c : cases) {
    const float theta = c[0];
    float x[4], y[4];
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
      Particle(0, theta, 1.5f, corners[k][0], corners[k][1]);
      x[k] = m_.position[0], y[k] = m_.position[1];
    }
    const float area = std::fabs((x[3] - x[0]) * (y[1] - y[2]));
    if (c[1] > 0) {
      EXPECT_GT(area, 1.0f) << "theta " << theta;
    } else {
      EXPECT_NEAR(0, area, 1e-6) << "theta " << theta;
      EXPECT_NEAR(33 - theta, x[0], 1e-3);
      EXPECT_NEAR(28 - theta * theta, y[0], 1e-2);
    }
  }
}

TEST_F(WaterfallShaderTest, MotionRepeatsEveryPeriod) {
  Particle(1.3f, 0.4f, 1.5f);
  float first[3] = {m_.position[0], m_.position[1], m_.position[2]};
  Particle(1.3f + 5.5134954f, 0.4f, 1.5f);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(first[i], m_.position[i], 2e-3);
}

TEST_F(WaterfallShaderTest, CornersSpreadInTheCameraPlane) {
  // Views turned about y, and one tilted up as from the meadow below the fall: rows of the
  // rotation in c26-c28. Turned back into view space by the same rotation, the card's offset from
  // the particle lies in the screen plane, its corners at or below the particle on the screen.
  const float tilt = 0.5f, ct = std::cos(tilt), st = std::sin(tilt);
  const float views[3][3][3] = {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
                                {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                {{1, 0, 0}, {0, ct, st}, {0, -st, ct}}};
  for (const auto& rows : views) {
    for (int i = 0; i < 3; ++i) Set(26 + i, rows[i][0], rows[i][1], rows[i][2], 0);
    Set(29, 0, 0, 0, 1);
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    float width = 0;
    for (const auto& c : corners) {
      Particle(0, 0, 1.0f, c[0], c[1]);
      const float r[3] = {m_.position[0] - 33, m_.position[1] - 28, m_.position[2] + 4.5f};
      float view[3];
      for (int j = 0; j < 3; ++j)
        view[j] = r[0] * rows[0][j] + r[1] * rows[1][j] + r[2] * rows[2][j];
      EXPECT_NEAR(0, view[2], 1e-4);
      EXPECT_LE(view[1], 1e-4);
      width = std::max(width, std::fabs(view[0]));
    }
    EXPECT_GT(width, 0.2f) << "a camera turned by any yaw sees a card, not an edge";
  }
}

// The river: two cosine waves and the sliding texture.
TEST_F(ShaderTest, RiverLiftsBySumOfTwoWavesAndSlidesTheTexture) {
  Load("shaders\\River.vsh");
  Set(0, 0, 0.5f, 1, 2);
  Set(20, 1.0f, -0.5f, 0.041f, -0.001388f);
  Set(21, kPi, 1 / (2 * kPi), 2 * kPi, 10.05f);
  Set(22, 5.0f, 1.0f, 2.0f, 0.75f);
  Set(23, 0.25f, 0.25f, 7.0f, 0.75f);
  Identity(4);
  auto series = [](float t) {
    t = std::fmod(std::fmod((t + kPi) / (2 * kPi), 1.0f) + 1.0f, 1.0f) * 2 * kPi - kPi;
    float t2 = t * t;
    return 1 - 0.5f * t2 + 0.041f * t2 * t2 - 0.001388f * t2 * t2 * t2;
  };
  const float cases[][3] = {{0.3f, 1, 0.7f}, {2.25f, 0, 13.1f}, {0, 0, 0}, {7.5f, 1, 101.3f}};
  for (const auto& c : cases) {
    float u = c[0], v = c[1], phase = c[2];
    Set(1, phase, 0, 0, 0);
    Input(0, 5, 0.2f, 7);
    Input(5, 1, 1, 1, 0.5f);
    Input(7, u, v, 0, 1);
    Run();
    float lift = series((u - phase + v) * 5.0f) * 0.25f + series((u + phase + v) * 2.0f) * 0.25f;
    EXPECT_NEAR(5, m_.position[0], 1e-5);
    EXPECT_NEAR(0.2f + lift, m_.position[1], 2e-3) << "u " << u << " phase " << phase;
    EXPECT_NEAR(7, m_.position[2], 1e-5);
    EXPECT_NEAR(u - phase, m_.texcoord[0][0], 1e-4);
    EXPECT_NEAR(v, m_.texcoord[0][1], 1e-6);
    EXPECT_FLOAT_EQ(0.5f, m_.color[0][3]);
  }
}

// Grass: roots stay, tips move by the wave sum, light follows the waves.
class GrassShaderTest : public ShaderTest {
 protected:
  void SetUp() override {
    Load("shaders\\grass.vsh");
    Set(0, 0, 0.5f, 1, 2);
    Set(8, -0.16161616f, 0.0083333f, -0.00019841f, 0.0000027557310f);
    Set(10, 1.07f, 0, 0, 0);
    Set(11, 0.4f, 0.4f, 0, 0.25f);
    Set(12, -0.2f, -0.133f, -0.233f, -0.1f);
    Set(13, 0.1f, 0.2f, 0.3f, 0.3f);
    Set(14, -0.006f, -0.012f, 0.024f, 0.048f);
    Set(15, -0.003f, -0.006f, -0.012f, -0.048f);
    Set(16, 0.105f, 0.21f, 0.245f, 0.35f);
    Set(17, 4, kPi / 2, kPi, 2 * kPi);
    Set(18, 0.35f, 0.1f, 0.1f, 0.03f);
    Set(19, 0.6f, 0.7f, 0.2f, 0);
    Identity(4);
  }
  // The waves' sines at a build-space point and time, as the shader's series gives them.
  static void Sines(float x, float y, float time, float out[4]) {
    const float dx[4] = {-0.006f, -0.012f, 0.024f, 0.048f},
                dy[4] = {-0.003f, -0.006f, -0.012f, -0.048f};
    const float sp[4] = {0.105f, 0.21f, 0.245f, 0.35f};
    for (int i = 0; i < 4; ++i) {
      float p = x * dx[i] + y * dy[i] + time * sp[i] + 0.5f;
      float f = p - std::floor(p);
      float t = (f - 0.5f) * 1.07f * 2 * kPi;
      float t2 = t * t;
      out[i] = t * (1 + t2 * (-0.16161616f +
                              t2 * (0.0083333f + t2 * (-0.00019841f + t2 * 0.0000027557310f))));
    }
  }
};

TEST_F(GrassShaderTest, RootsStayAndTipsSwayByTheWaveSum) {
  const float x = 120, y = 8, z = -40, time = 37.25f;
  Set(1, time, 0, 0, 0);
  Input(0, x, y, z);
  Input(7, 0.5f, 1.0f, 0, 1);  // a root
  Run();
  EXPECT_NEAR(x, m_.position[0], 1e-4);
  EXPECT_NEAR(y, m_.position[1], 1e-4);
  EXPECT_NEAR(z, m_.position[2], 1e-4);

  Input(7, 0.5f, 0.01f, 0, 1);  // a tip
  Run();
  float s[4];
  Sines(x, y, time, s);
  const float k = (1 - 0.01f) * (1 - 0.01f);
  const float ox = 0.4f * s[0] + 0.4f * s[1] + 0 * s[2] + 0.25f * s[3];
  const float oy = -0.2f * s[0] - 0.133f * s[1] - 0.233f * s[2] - 0.1f * s[3];
  const float oz = 0.1f * s[0] + 0.2f * s[1] + 0.3f * s[2] + 0.3f * s[3];
  EXPECT_NEAR(x + ox * k, m_.position[0], 2e-3);
  EXPECT_NEAR(y + oy * k, m_.position[1], 2e-3);
  EXPECT_NEAR(z + oz * k, m_.position[2], 2e-3);
  const float light = (0.35f * s[0] + 0.1f * s[1] + 0.1f * s[2] + 0.03f * s[3]) * 0.6f + 0.7f;
  EXPECT_NEAR(light, m_.color[0][0], 2e-3);
  EXPECT_NEAR(light, m_.color[0][1], 2e-3);
  EXPECT_FLOAT_EQ(1.0f, m_.color[0][3]);  // the texture's alpha decides the cut-out
  EXPECT_FLOAT_EQ(0.01f, m_.texcoord[0][1]);
}

TEST_F(GrassShaderTest, WavesTravelWithTime) {
  Input(0, 40, 10, 3);
  Input(7, 0.5f, 0.01f, 0, 1);
  Set(1, 0, 0, 0, 0);
  Run();
  float before = m_.position[0];
  Set(1, 5, 0, 0, 0);
  Run();
  EXPECT_GT(std::fabs(m_.position[0] - before), 0.01f);
}

// Billboards: the corner faces the camera, sways about the view axis, scaled and placed.
class BillboardShaderTest : public ShaderTest {
 protected:
  void SetUp() override {
    Load("shaders\\BillBoard.vsh");
    Set(0, 0, 0.5f, 1, 2);
    Set(20, 1.0f, -0.5f, 0.041f, -0.001388f);
    Set(21, kPi, 0.15915494f, 6.2831855f, 10.5f);
    Set(22, 5, 1, 2, 0.75f);
    Set(23, 0.15f, 0.25f, 7, 0.75f);
    Set(24, 1, -1.0f / 6, 1.0f / 120, -1.0f / 5040);
    Identity(4);
    Identity(26);
  }
  void Board(float wind, float px, float scale, float sway, float cx, float cy) {
    Set(1, wind, 0, 0, 0);
    Input(0, cx, cy, 0);
    Input(3, px, 4, 9);
    Input(5, 1, 1, 1, 0.27f);
    Input(7, 0.03f, 0.97f, 0, 1);
    Input(8, scale, sway, 0, 1);
    Run();
  }
};

TEST_F(BillboardShaderTest, StillTreeIsTheScaledCornerAtItsPosition) {
  Board(1.0f, 10, 5.0f, 0.0f, -1, -1.5f);
  EXPECT_NEAR(10 - 5.0f, m_.position[0], 1e-4);
  EXPECT_NEAR(4 - 7.5f, m_.position[1], 1e-4);
  EXPECT_NEAR(9, m_.position[2], 1e-4);
  EXPECT_FLOAT_EQ(0.03f, m_.texcoord[0][0]);
  EXPECT_FLOAT_EQ(0.27f, m_.color[0][3]);
}

TEST_F(BillboardShaderTest, SwayTurnsTheCornerAboutTheViewAxis) {
  // cos(c1.x + x) = 1 when c1.x + x = 0: the angle is c23.x x sway.
  const float sway = 0.8f, angle = 0.15f * sway;
  Board(-10, 10, 2.0f, sway, 1, 0.5f);
  const float x = 1 * std::cos(angle) - 0.5f * std::sin(angle);
  const float y = 1 * std::sin(angle) + 0.5f * std::cos(angle);
  EXPECT_NEAR(10 + 2 * x, m_.position[0], 2e-4);
  EXPECT_NEAR(4 + 2 * y, m_.position[1], 2e-4);
  // Half a period later the argument wraps to -pi and the series of c20 turns the other way.
  Board(-10 + kPi, 10, 2.0f, sway, 1, 0.5f);
  const float p2 = kPi * kPi;
  const float reversed =
      (1 - 0.5f * p2 + 0.041f * p2 * p2 - 0.001388f * p2 * p2 * p2) * 0.15f * sway;
  const float xr = 1 * std::cos(reversed) - 0.5f * std::sin(reversed);
  EXPECT_LT(reversed, 0);
  EXPECT_NEAR(10 + 2 * xr, m_.position[0], 2e-3);
}

TEST_F(BillboardShaderTest, QuadFacesATurnedCamera) {
  // View turned 90 degrees about y: the quad's width runs along world z, so the corner
  // (1, 0, 0) of a tree of scale 3 lies 3 units along z from it.
  Set(26, 0, 0, -1, 0);
  Set(27, 0, 1, 0, 0);
  Set(28, 1, 0, 0, 0);
  Board(1.0f, 10, 3.0f, 0.0f, 1, 0);
  EXPECT_NEAR(10, m_.position[0], 1e-4);
  EXPECT_NEAR(4, m_.position[1], 1e-4);
  EXPECT_NEAR(9 + 3, m_.position[2], 1e-4);
}

}  // namespace
