/*
 * Follows spray particles from loading to drawing. The fixture supplies a pack with the shader
 * source, LoadWaterfall creates the buffer and shader, AddSprayParticle fills the fixed pool, and
 * DrawSpray writes the vertices and issues the draw. Loading comes first in each test, as the
 * later steps are checked through what it created.
 */
#include "scene/elements/spray_system.h"

#include <cstdlib>

#include "scene/elements/element_fixture.h"
#include "scene/scene_random.h"

namespace {

class SprayTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    UsePack(
        ScenePackBuilder().File("shaders\\WaterFall.vsh", std::string("vs.1.1\nmov oPos, v0\n")));
  }
  // Particles sit 0.025 apart along z, so particle 1 at -6.975 can be told from particle 0 at -7.
  // The 1.5 is the start size that the draw test reads back from u1.
  void AddStartUpParticles(SpraySystem& spray, int count) {
    for (int i = 0; i < count; ++i)
      spray.AddSprayParticle({33.0f, 28.0f, -7.0f + 0.025f * i}, 0.55f, -0.3f, 0, 0, 1.5f, 2.5f,
                             33.0f, 100, 29.0f);
  }
};

TEST_F(SprayTest, LoadCreatesTheBufferAndTheShaderFromThePack) {
  SpraySystem spray;
  spray.LoadWaterfall(device_);
  ASSERT_NE(nullptr, spray.particleBuffer);
  EXPECT_EQ(396000u, static_cast<TraceVertexBuffer*>(spray.particleBuffer)->Desc().Size);
  ASSERT_NE(0u, spray.shader);
  const TraceVertexShader* shader = device_->Shader(spray.shader);
  ASSERT_NE(nullptr, shader);
  EXPECT_EQ(std::vector<DWORD>(kWaterfallDeclaration, kWaterfallDeclaration + 7),
            shader->declaration);
  EXPECT_EQ(0.0f, spray.quad[0].position.z);
  EXPECT_EQ(-1.0f, spray.quad[0].position.x);
  EXPECT_EQ(1.0f, spray.quad[3].position.y);
}

TEST_F(SprayTest, FirstDrawWritesOnceAndEveryDrawIssuesOneCall) {
  SpraySystem spray;
  spray.LoadWaterfall(device_);
  AddStartUpParticles(spray, 200);
  // A fixed seed makes the run repeatable, so the check that two particles differ in phase cannot
  // fail by chance on some runs.
  SeedSceneRandom(3);
  spray.DrawSpray(device_, scene_);
  auto v = Contents<SceneVertex2>(spray.particleBuffer);
  // 200 x 6 = 1200, so index 1199 is the last vertex written and 1200 the first one left at zero.
  EXPECT_EQ(1.5f, v[1199].u1);  // 200 particles x 6 vertices written, at their start size
  EXPECT_EQ(0.0f, v[1200].u1);
  for (int j = 1; j < 6; ++j) EXPECT_EQ(v[0].v1, v[j].v1);  // one phase per particle
  EXPECT_NE(v[0].v1, v[6].v1);
  EXPECT_EQ(0x2DFFFFFFu, v[7].color);
  EXPECT_EQ(33.0f, v[7].normal.x);  // the particle's position rides in the normal slot
  EXPECT_EQ(-7.0f + 0.025f, v[7].normal.z);

  // The mark is taken after the first draw, so the lock count covers the second draw alone. Zero
  // locks means the vertices already in the buffer are reused.
  const auto mark = Log().Mark();
  spray.DrawSpray(device_, scene_);
  TraceLog second;
  for (const TraceCall& call : Log().Since(mark)) second.Record(call);
  EXPECT_EQ(0u, second.Count("Lock"));
  const auto draws = device_->Draws();
  ASSERT_EQ(2u, draws.size());
  for (const TraceDraw& d : draws) {
    // Two triangles for each of the 200 particles.
    EXPECT_EQ(400u, d.primitiveCount);
    EXPECT_EQ(spray.shader, d.vertexShader);
    EXPECT_EQ(D3DBLEND_INVSRCALPHA, d.RenderState(D3DRS_DESTBLEND));
    EXPECT_EQ(FALSE, d.RenderState(D3DRS_ZWRITEENABLE));
  }
  // These states differ from the ones seen during the draw: DrawSpray has to put them back, or
  // later draws would inherit its blending and disabled depth writes.
  EXPECT_EQ(TRUE, device_->RenderState(D3DRS_ZWRITEENABLE));
  EXPECT_EQ(FALSE, device_->RenderState(D3DRS_ALPHABLENDENABLE));
  EXPECT_EQ(D3DBLEND_ONE, device_->RenderState(D3DRS_DESTBLEND));
  EXPECT_EQ(5.5134954f, device_->Constant(21)[0]);
}

TEST_F(SprayTest, FullPoolDropsNewParticlesAndEmptyPoolDrawsNothing) {
  SpraySystem spray;
  spray.LoadWaterfall(device_);
  spray.DrawSpray(device_, scene_);
  EXPECT_TRUE(device_->Draws().empty());
  EXPECT_EQ(-0.001388f, device_->Constant(20)[3]);

  // Five more than the pool holds: the surplus must be dropped, leaving exactly
  // kSprayParticleCount active.
  AddStartUpParticles(spray, kSprayParticleCount + 5);
  int active = 0;
  for (const SprayParticle& p : spray.particles) active += p.active;
  EXPECT_EQ(kSprayParticleCount, active);
}

}  // namespace
