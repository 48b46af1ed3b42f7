/*
 * Runs the shot fade against a tracing device, which records calls, draws and live objects so that
 * they can be checked without a screen. The tests follow the fade's target through its life:
 * creation at a size the device allows, capture of the scene into it, the two draws that blend it
 * over the frame, loss and reset of the device, and release with the scene. Device limits and
 * failures are set in the trace configuration, and must be in place before CreateTarget runs,
 * since that is when the target is made.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "math/vertex_types.h"
#include "scene_rig.h"

namespace {

// Passes the rig's own buffer pool, because the fade keeps its quad there as a handle that the
// tests later lock through the same pool.
void CreateTarget(SceneRig& rig) {
  rig.saver->shotFade.CreateFadeTarget(rig.device, rig.saver->bufferPool, D3DFMT_X8R8G8B8,
                                       D3DFMT_D16);
}

// The size is the smaller of the device limit and 1024, used for both sides: a limit of 2048 gives
// 1024x1024, a limit of 512 gives 512x512. The depth surface has to match the texture's width.
TEST(ShotFadeDevice, TargetIsTheWidestTextureUpTo1024) {
  struct Case {
    DWORD maxWidth;
    UINT expected;
  } cases[] = {{2048, 1024}, {1024, 1024}, {512, 512}};
  for (const Case& c : cases) {
    SceneRig rig;
    rig.trace.Config().adapters[0].caps.MaxTextureWidth = c.maxWidth;
    CreateTarget(rig);
    ShotFade& fade = rig.saver->shotFade;
    ASSERT_TRUE(fade.enabled) << c.maxWidth;
    D3DSURFACE_DESC desc{};
    fade.texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(c.expected, desc.Width);
    EXPECT_EQ(c.expected, desc.Height);
    // Masked, so other usage bits may be set beside the render target bit.
    EXPECT_EQ(D3DUSAGE_RENDERTARGET, desc.Usage & D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);
    fade.depth->GetDesc(&desc);
    EXPECT_EQ(c.expected, desc.Width);
    EXPECT_EQ(D3DFMT_D16, desc.Format);
    // The quad as created: z 0.99, rhw 0.5, white, corners (0,1) (0,0) (1,1) (1,0).
    auto* v = static_cast<ScreenVertex*>(rig.saver->bufferPool.LockVB(fade.quad));
    ASSERT_NE(nullptr, v);
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(0.99f, v[i].z);
      EXPECT_FLOAT_EQ(0.5f, v[i].rhw);
      EXPECT_EQ(0xFFFFFFFFu, v[i].color);
      EXPECT_FLOAT_EQ(uv[i][0], v[i].u);
      EXPECT_FLOAT_EQ(uv[i][1], v[i].v);
    }
    rig.saver->bufferPool.UnlockVB(fade.quad);
  }
}

// The depth surface fails after the texture has been made. The fade must then end up disabled and
// holding no texture, and capture, update and draw must all do nothing, so alpha stays at 200.
TEST(ShotFadeDevice, FailedTargetLeavesPlainCuts) {
  SceneRig rig;
  rig.trace.Config().failDepthStencilSurfaces = true;
  CreateTarget(rig);
  ShotFade& fade = rig.saver->shotFade;
  EXPECT_FALSE(fade.enabled);
  EXPECT_EQ(nullptr, fade.texture);  // the texture made before the failure is not kept
  for (const std::string& kind : rig.trace.LiveObjects()) EXPECT_NE("Texture", kind);
  std::size_t mark = rig.Log().Mark();
  rig.saver->RenderSceneToFade(rig.device);
  fade.alpha = 200.0f;
  fade.UpdateFade(1.0f);
  rig.device->BeginScene();
  fade.DrawFade(rig.device, rig.saver->sceneContext);
  rig.device->EndScene();
  EXPECT_EQ(200.0f, fade.alpha);
  EXPECT_EQ(0u, rig.Log().Since(mark).size() - 2);  // only the test's own BeginScene and EndScene
}

// The two passes together make a cross-fade. The first scales the frame by one minus alpha, the
// second adds the captured frame times alpha: at 128 that is 127/255 of the frame plus 128/255 of
// the capture. The opacity is alpha with its fraction dropped, so 254.9 gives 254 and 0.5 gives 0.
TEST(ShotFadeDevice, DrawDarkensThenAddsTheCapturedFrame) {
  struct Case {
    float alpha;
    DWORD opacity;
  } cases[] = {{254.9f, 254}, {255.0f, 255}, {0.5f, 0}, {128.0f, 128}};
  for (const Case& c : cases) {
    SceneRig rig;
    CreateTarget(rig);
    ShotFade& fade = rig.saver->shotFade;
    fade.alpha = c.alpha;
    TraceDevice* d = rig.Trace();
    d->ClearDraws();
    rig.device->BeginScene();
    fade.DrawFade(rig.device, rig.saver->sceneContext);
    // DrawFade leaves its quad bound to stream 0, so the vertices it wrote can be read from the
    // device's buffer.
    const ScreenVertex* quad =
        reinterpret_cast<const ScreenVertex*>(d->StreamBuffer(0)->Bytes().data());
    DWORD lastColour = quad[0].color;
    rig.device->EndScene();
    ASSERT_EQ(2u, d->Draws().size());
    const TraceDraw& darken = d->Draws()[0];
    const TraceDraw& add = d->Draws()[1];
    for (const TraceDraw* draw : {&darken, &add}) {
      EXPECT_EQ(D3DPT_TRIANGLESTRIP, draw->type);
      EXPECT_EQ(2u, draw->primitiveCount);
      EXPECT_EQ(kScreenVertexFormat, draw->vertexShader);
      EXPECT_EQ(FALSE, draw->RenderState(D3DRS_ZENABLE));
    }
    // No texture is bound in the darkening pass; only the alpha of the vertex colour counts there,
    // as the source factor is zero.
    EXPECT_EQ(0u, darken.textures[0]);
    EXPECT_EQ(D3DBLEND_ZERO, darken.RenderState(D3DRS_SRCBLEND));
    EXPECT_EQ(D3DBLEND_INVSRCALPHA, darken.RenderState(D3DRS_DESTBLEND));
    EXPECT_NE(0u, add.textures[0]);
    EXPECT_EQ(D3DBLEND_SRCALPHA, add.RenderState(D3DRS_SRCBLEND));
    EXPECT_EQ(D3DBLEND_ONE, add.RenderState(D3DRS_DESTBLEND));
    EXPECT_EQ(TRUE, d->RenderState(D3DRS_ZENABLE));  // restored after the draws
    // The opacity goes into the top byte over white: 254 gives 0xFEFFFFFF.
    EXPECT_EQ((c.opacity << 24) | 0xFFFFFF, lastColour) << c.alpha;
    EXPECT_FLOAT_EQ(0.99f, quad[0].z);
  }
}

// The capture must leave the device as it found it: back buffer and automatic depth surface bound
// again, and the scene closed.
TEST(ShotFadeDevice, CaptureRendersTheSceneIntoTheTargetAndRestoresTheBackBuffer) {
  SceneRig rig;
  CreateTarget(rig);
  TraceDevice* d = rig.Trace();
  TraceSurface* backBuffer = d->CurrentRenderTarget();
  std::size_t mark = rig.Log().Mark();
  rig.saver->RenderSceneToFade(rig.device);
  std::vector<TraceCall> calls = rig.Log().Since(mark);
  // npos marks a call not seen yet, so the loop keeps only the first SetRenderTarget and the first
  // Clear. The target has to be bound before the clear, or the clear would hit the back buffer's
  // depth.
  std::size_t target = TraceLog::npos, clear = TraceLog::npos;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].name == "SetRenderTarget" && target == TraceLog::npos) target = i;
    if (calls[i].name == "Clear" && clear == TraceLog::npos) clear = i;
  }
  ASSERT_NE(TraceLog::npos, target);
  ASSERT_NE(TraceLog::npos, clear);
  EXPECT_LT(target, clear);
  EXPECT_EQ(D3DCLEAR_ZBUFFER, calls[clear].Arg(1));  // the colour is left for the sky to cover
  EXPECT_EQ(0xFF000000u, calls[clear].Arg(2));
  EXPECT_EQ("BeginScene", calls.front().name);
  EXPECT_EQ(backBuffer, d->CurrentRenderTarget());
  EXPECT_EQ(d->AutoDepthStencil(), d->CurrentDepthStencil());
  EXPECT_FALSE(d->InScene());
}

TEST(ShotFadeDevice, TargetIsMadeAgainAfterADeviceReset) {
  SceneRig rig;
  CreateTarget(rig);
  // Taken after the first creation, so the check below allows exactly one more texture.
  std::size_t created = rig.Log().Count("CreateTexture");
  rig.Trace()->LoseDevice();
  rig.Trace()->AllowReset();
  rig.device->Reset(&rig.saver->presentParameters);
  rig.saver->SetDeviceStates(rig.device);  // what the frame loop does after a reset
  ShotFade& fade = rig.saver->shotFade;
  EXPECT_TRUE(fade.enabled);
  ASSERT_NE(nullptr, fade.texture);
  EXPECT_EQ(created + 1, rig.Log().Count("CreateTexture"));
  int textures = 0;
  for (const std::string& kind : rig.trace.LiveObjects()) {
    textures += kind == "Texture";
  }
  EXPECT_EQ(1, textures);  // the old one was released
}

}  // namespace

namespace {

TEST(ShotFadeDevice, FrameStepReleasesTheTargetBeforeTheResetAndMakesItAfter) {
  SceneRig rig;
  auto count = [&](const char* kind) {
    int n = 0;
    for (const std::string& k : rig.trace.LiveObjects()) n += k == kind;
    return n;
  };
  // Counted before the target exists, so that the surfaces the device itself owns are not taken
  // for the fade's.
  const int deviceSurfaces = count("Surface");
  CreateTarget(rig);
  ShotFade& fade = rig.saver->shotFade;
  // The id is saved now because the texture is released during the reset, and a new object could
  // reuse its address.
  const std::uint64_t texture = static_cast<TraceTexture*>(fade.texture)->TraceId();
  // A strict driver refuses the reset while a default-pool object lives.
  int texturesAtReset = -1, surfacesAtReset = -1;
  // Runs while Reset is being called, so it sees which objects are alive at that very moment.
  rig.trace.Config().failWhen = [&](const TraceCall& call) -> HRESULT {
    if (call.name != "Reset") return D3D_OK;
    texturesAtReset = count("Texture");
    surfacesAtReset = count("Surface");
    return texturesAtReset == 0 && surfacesAtReset == deviceSurfaces ? D3D_OK : D3DERR_INVALIDCALL;
  };
  rig.Trace()->LoseDevice();
  rig.Trace()->AllowReset();
  // The step still reports the device as not reset, although its Reset succeeded and the target
  // has been made again.
  EXPECT_EQ(D3DERR_DEVICENOTRESET, rig.saver->FrameStep());
  EXPECT_EQ(0, texturesAtReset);
  EXPECT_EQ(deviceSurfaces, surfacesAtReset);  // the fade's depth surface is gone too
  EXPECT_EQ(1u, rig.Log().Count("Reset"));
  EXPECT_TRUE(fade.enabled);
  ASSERT_NE(nullptr, fade.texture);
  EXPECT_NE(texture, static_cast<TraceTexture*>(fade.texture)->TraceId());
  // The callback refers to locals declared after the rig, which die before it, so it is removed
  // before the rig is torn down.
  rig.trace.Config().failWhen = nullptr;
}

TEST(ShotFadeDevice, FreeSceneGivesTheTargetBack) {
  SceneRig rig;
  CreateTarget(rig);
  EXPECT_EQ(0, rig.saver->FreeScene());
  EXPECT_FALSE(rig.saver->shotFade.enabled);
  for (const std::string& kind : rig.trace.LiveObjects()) EXPECT_NE("Texture", kind);
}

}  // namespace
