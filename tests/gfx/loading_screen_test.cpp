/*
 * Checks the loading screen that device creation draws as its last step: a picture from the
 * interface pack stretched over the back buffer and presented twice. The tests prepare the pack
 * and any failures before creating the device, then read the trace log for the order of calls and
 * the recorded draws for the state each used. Missing and refused pictures are covered too.
 */
#include <gtest/gtest.h>

#include "gfx/loading_screen.h"
#include "math/vertex_types.h"
#include "saver_fixture.h"

namespace {

using gfx_test::SaverFixture;

class LoadingScreenTest : public SaverFixture {
 protected:
  // The calls of one presented frame, from its Clear to its Present.
  std::vector<std::string> Frame(std::size_t clear) {
    // Takes the index of a Clear in the log and includes the closing Present. Without a Present it
    // runs to the end of the log.
    std::vector<std::string> texts;
    const auto& calls = trace.Log().Calls();
    for (std::size_t i = clear; i < calls.size(); ++i) {
      texts.push_back(calls[i].Text());
      if (calls[i].name == "Present") break;
    }
    return texts;
  }
};

TEST_F(LoadingScreenTest, PicturePresentedTwiceAcrossTheWholeTarget) {
  AddInterfacePack({{"Digits\\digit_0.JPG", gfx_test::EncodeSolidJpeg(4, 4, 1, 2, 3)},
                    {"Notification\\Loader.jpg", gfx_test::EncodeSolidJpeg(64, 32, 0, 200, 0)}});
  // A non-default phase is set first, so the check after creation shows that drawing two frames
  // brings it back.
  app->frameClock.framePhase = 1;
  CreateDeviceAt(800, 600);  // draws the loading screen last
  EXPECT_EQ(app->frameClock.framePhase, 1);
  ASSERT_EQ(Device()->PresentCount(), 2);

  // The picture: the file's size, a full chain, the file's format, managed.
  const auto made = trace.Log().Named("CreateTexture");
  // One texture, although the pack also holds a digit: digit pictures are not loaded at this
  // stage.
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].Arg(0), 64u);
  EXPECT_EQ(made[0].Arg(1), 32u);
  EXPECT_EQ(made[0].Arg(4), static_cast<DWORD>(D3DFMT_X8R8G8B8));
  EXPECT_EQ(made[0].Arg(5), static_cast<DWORD>(D3DPOOL_MANAGED));
  // It is not one of the store's textures, and the loading screen lets it go at the end.
  EXPECT_EQ(app->textureStore.count, 0);
  // The log puts the created object's id last among the arguments, and a Release carries its
  // object's id first, which lets the two be paired.
  const std::uint64_t pictureId = made[0].args.back();
  const auto& calls = trace.Log().Calls();
  std::size_t lastPresent = 0, release = 0, releases = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].name == "Present") lastPresent = i;
    if (calls[i].name == "Release" && !calls[i].args.empty() && calls[i].args[0] == pictureId) {
      release = i;
      ++releases;
    }
  }
  EXPECT_EQ(releases, 1u);
  // Releasing before the second Present would take the picture away while a frame still needs it.
  EXPECT_GT(release, lastPresent);

  const std::size_t first = trace.Log().Find("Clear");
  const std::size_t second = trace.Log().Find("Clear", first + 1);
  ASSERT_NE(second, TraceLog::npos);
  const auto one = Frame(first);
  EXPECT_EQ(one, Frame(second));  // two identical frames
  // Flag 2 clears the depth buffer alone, and 1065353216 is the bit pattern of 1.0f, the far
  // depth. State 7 is D3DRS_ZENABLE, switched off for the quad and on again before EndScene.
  const std::vector<std::string> head = {"Clear(0, 2, 0, 1065353216, 0)", "BeginScene()",
                                         "SetRenderState(7, 0)"};
  ASSERT_GE(one.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(one.begin(), one.begin() + 3), head);
  EXPECT_EQ(one.back(), "Present(0, 0, 0, 0)");
  EXPECT_EQ(one[one.size() - 2], "EndScene()");
  EXPECT_EQ(one[one.size() - 3], "SetRenderState(7, 1)");

  const auto& draws = Device()->Draws();
  ASSERT_EQ(draws.size(), 2u);
  for (const TraceDraw& d : draws) {
    EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(d.primitiveCount, 2u);
    EXPECT_EQ(d.vertexShader, kScreenVertexFormat);
    // Position with rhw takes 16 bytes, colour 4 and one texture coordinate pair 8, which makes
    // 28.
    EXPECT_EQ(d.stride0, 28u);
    EXPECT_NE(d.textures[0], 0u);
    EXPECT_EQ(d.RenderState(D3DRS_ZENABLE), 0u);
  }
  EXPECT_EQ(Device()->RenderState(D3DRS_ZENABLE), 1u);

  // The quad covers the back buffer and keeps z 0.99 and rhw 0.5 for the overlay.
  auto* vb = static_cast<TraceVertexBuffer*>(
      app->bufferPool.vertexBuffers[app->overlay.overlayQuad].buffer);
  const auto* v = reinterpret_cast<const ScreenVertex*>(vb->Bytes().data());
  // Strip order is bottom left, top left, bottom right, top right, in pixels of the 800 x 600
  // target.
  const float xy[4][2] = {{0, 600}, {0, 0}, {800, 600}, {800, 0}};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, xy[i][0]);
    EXPECT_FLOAT_EQ(v[i].y, xy[i][1]);
    EXPECT_FLOAT_EQ(v[i].u, uv[i][0]);
    EXPECT_FLOAT_EQ(v[i].v, uv[i][1]);
    EXPECT_FLOAT_EQ(v[i].z, 0.99f);
    EXPECT_FLOAT_EQ(v[i].rhw, 0.5f);
    EXPECT_EQ(v[i].color, 0xFFFFFFFFu);
  }
}

TEST_F(LoadingScreenTest, PhaseComesBackFromEitherStart) {
  CreateDeviceAt(640, 480);
  app->frameClock.framePhase = 0;
  // Device creation has already drawn the screen once; this direct call repeats it from phase 0.
  EXPECT_EQ(DrawLoadingScreen(*app, app->device), 0);
  EXPECT_EQ(app->frameClock.framePhase, 0);
}

TEST_F(LoadingScreenTest, MissingPictureDrawsAnUntexturedQuad) {
  CreateDeviceAt(640, 480);  // no interface pack at all
  EXPECT_EQ(trace.Log().Count("CreateTexture"), 0u);
  ASSERT_EQ(Device()->Draws().size(), 2u);
  EXPECT_EQ(Device()->Draws()[0].textures[0], 0u);
  EXPECT_EQ(Device()->PresentCount(), 2);
  // A missing picture is not treated as an error worth a message box.
  EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(LoadingScreenTest, RefusedPictureIsRetriedAt128InR5G6B5) {
  AddInterfacePack({{"Notification\\Loader.jpg", gfx_test::EncodeSolidJpeg(64, 32, 0, 200, 0)}});
  trace.Config().failTextureFormats = {D3DFMT_X8R8G8B8};
  CreateDeviceAt(640, 480);
  const auto made = trace.Log().Named("CreateTexture");
  // The first attempt uses the file's size and format and is refused; the second drops both, so
  // even a 64 x 32 picture becomes 128 x 128.
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[1].Arg(0), 128u);
  EXPECT_EQ(made[1].Arg(1), 128u);
  EXPECT_EQ(made[1].Arg(4), static_cast<DWORD>(D3DFMT_R5G6B5));
  EXPECT_NE(Device()->Draws()[0].textures[0], 0u);
}

}  // namespace
