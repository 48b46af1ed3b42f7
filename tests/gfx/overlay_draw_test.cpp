/*
 * Runs DrawOverlay on a recording device with a 640 x 480 back buffer and checks the corners,
 * textures and blend factors of what it draws. The fixture packs one small picture per glyph,
 * creates the device, loads the glyphs, and then hooks the call log so that a copy of the overlay
 * quad is taken at each DrawPrimitive. Copying at that moment matters because all characters go
 * through the same vertex buffer, which holds only the last one afterwards. A test sets the
 * options, calls Draw and reads the copies, which come in pairs: shadow at even indices, glyph at
 * odd ones.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/overlay.h"
#include "math/vertex_types.h"
#include "saver_fixture.h"

namespace {

using gfx_test::SaverFixture;

// The quad as it stood at one draw.
struct DrawnQuad {
  // The checks read corner 1 as the top left, corner 0 for the bottom edge and corner 2 for the
  // right edge.
  ScreenVertex corners[4];
  // Trace id of the texture bound to stage 0, or 0 when none is bound.
  std::uint64_t texture = 0;
  DWORD srcBlend = 0, destBlend = 0;
};

class OverlayDrawTest : public SaverFixture {
 protected:
  void SetUp() override {
    std::vector<std::pair<std::string, gfx_test::Bytes>> files;
    for (int g = 0; g < kGlyphCount; ++g) {
      // Mixed letter case in the pack: the lookup ignores it.
      std::string name = std::string(g % 2 ? "DIGITS\\" : "Digits\\") + GlyphFileName(g);
      // The red level differs from glyph to glyph, so glyph 3 is a solid 30.
      files.push_back(
          {name, gfx_test::EncodeSolidJpeg(8, 8, static_cast<std::uint8_t>(g * 10), 0, 0)});
    }
    AddInterfacePack(files);
    CreateDeviceAt(640, 480);
    LoadDigitTextures(*app, app->device);
    // The failure hook serves as an observer here: it returns D3D_OK for every call, so nothing
    // fails. It goes in after the device is created, which keeps the loading screen's draws out of
    // the copies.
    trace.Config().failWhen = [this](const TraceCall& c) -> HRESULT {
      if (c.name == "DrawPrimitive") Snapshot();
      return D3D_OK;
    };
  }

  void Snapshot() {
    DrawnQuad q;
    // overlayQuad is an index into the pool's vertex buffers, so the buffer is looked up afresh at
    // each draw.
    auto* vb = static_cast<TraceVertexBuffer*>(
        app->bufferPool.vertexBuffers[app->overlay.overlayQuad].buffer);
    std::memcpy(q.corners, vb->Bytes().data(), sizeof q.corners);
    IDirect3DBaseTexture8* bound = Device()->BoundTexture(0);
    q.texture = bound ? static_cast<TraceTexture*>(bound)->TraceId() : 0;
    q.srcBlend = Device()->RenderState(D3DRS_SRCBLEND);
    q.destBlend = Device()->RenderState(D3DRS_DESTBLEND);
    quads.push_back(q);
  }

  // Goes from the glyph's record to its texture store slot and on to the id, the same kind of id
  // that Snapshot stores, so the two can be compared.
  std::uint64_t GlyphTextureId(int glyph) {
    const int slot = app->overlay.glyphs[glyph].index;
    return static_cast<TraceTexture*>(app->textureStore.slots[slot].texture)->TraceId();
  }

  void Draw(WORD hour, WORD minute, WORD second) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    host.SetLocalTime(t);
    quads.clear();
    // Marked before BeginScene, so Since(mark) also returns the scene calls, and a reader that
    // wants only the overlay's own calls must filter them out.
    mark = trace.Log().Mark();
    app->device->BeginScene();
    DrawOverlay(*app, app->device);
    app->device->EndScene();
  }

  std::vector<DrawnQuad> quads;
  std::size_t mark = 0;
};

TEST_F(OverlayDrawTest, GlyphsAreLoadedFromTheInterfacePack) {
  for (int g = 0; g < kGlyphCount; ++g) {
    EXPECT_EQ(app->overlay.glyphs[g].index, g);
    EXPECT_STREQ(app->overlay.glyphs[g].directory, GlyphFileName(g));
    // The pack mixes "DIGITS\\" and "Digits\\", yet the slot is expected to hold one spelling
    // whatever the entry used.
    EXPECT_STREQ(app->textureStore.slots[g].directory, "Digits\\");
  }
  EXPECT_STREQ(app->textureStore.slots[kGlyphDot].name, "digit_dot.JPG");
}

TEST_F(OverlayDrawTest, TwelveHourClockDrawsEachCharacterInTwoPasses) {
  app->settings.ShowTime = TRUE;
  app->settings.DigClock_24H = false;
  app->settings.ShowFPS = FALSE;
  app->overlay.overlayColour[0] = 10;
  app->overlay.overlayColour[1] = 20;
  app->overlay.overlayColour[2] = 30;
  Draw(13, 7, 9);  // " 1:07:09PM"

  // Hour 13 becomes 1 PM with a blank tens place. The blank gets no quad, so nine glyphs sit at
  // positions 1 to 9 and give 18 draws.
  const int glyphs[] = {1, 10, 0, 7, 10, 0, 9, kGlyphP, kGlyphM};
  const int positions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(quads.size(), 18u);
  const float step = 0.047f * 0.79f;
  // The step is 0.03713 and x0 is 0.61574, so the first drawn glyph, at position 1, starts at 640
  // * 0.65287, about pixel 417.8.
  const float x0 = 0.69f - 2 * step;
  for (int i = 0; i < 9; ++i) {
    const DrawnQuad& shadow = quads[2 * i];
    const DrawnQuad& glyph = quads[2 * i + 1];
    EXPECT_EQ(shadow.texture, GlyphTextureId(glyphs[i])) << i;
    EXPECT_EQ(glyph.texture, GlyphTextureId(glyphs[i])) << i;
    // Zero with inverse source colour turns the screen black where the glyph is white and leaves
    // it alone where the glyph is black. The second pass then adds the coloured glyph on top.
    EXPECT_EQ(shadow.srcBlend, static_cast<DWORD>(D3DBLEND_ZERO));
    EXPECT_EQ(shadow.destBlend, static_cast<DWORD>(D3DBLEND_INVSRCCOLOR));
    EXPECT_EQ(glyph.srcBlend, static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(glyph.destBlend, static_cast<DWORD>(D3DBLEND_ONE));
    const float left = 640 * (x0 + positions[i] * step);
    const float top = 480 * 0.92f;
    // Both passes share the top-left corner; the shadow is 7 % larger.
    EXPECT_NEAR(shadow.corners[1].x, left, 1e-3f) << i;
    EXPECT_NEAR(shadow.corners[1].y, top, 1e-3f) << i;
    EXPECT_NEAR(glyph.corners[1].x, left, 1e-3f) << i;
    EXPECT_NEAR(shadow.corners[2].x, left + 640 * 0.047f * 1.07f, 1e-3f) << i;
    EXPECT_NEAR(shadow.corners[0].y, top + 480 * 0.06375f * 1.07f, 1e-3f) << i;
    EXPECT_NEAR(glyph.corners[2].x, left + 640 * 0.047f, 1e-3f) << i;
    EXPECT_NEAR(glyph.corners[0].y, top + 480 * 0.06375f, 1e-3f) << i;
    EXPECT_EQ(shadow.corners[0].color, 0xFFFFFFFFu);
    // Opaque alpha followed by the overlay colour 10, 20, 30 in hex.
    EXPECT_EQ(glyph.corners[3].color, 0xFF0A141Eu);
    EXPECT_FLOAT_EQ(glyph.corners[1].u, 0.0f);
    EXPECT_FLOAT_EQ(glyph.corners[0].v, 1.0f);
  }
}

TEST_F(OverlayDrawTest, TwentyFourHourClockAndCounter) {
  app->settings.ShowTime = TRUE;
  app->settings.DigClock_24H = true;
  app->settings.ShowFPS = TRUE;
  app->frameClock.framesPerSecond = 1234;
  Draw(23, 59, 59);
  ASSERT_EQ(quads.size(), 2u * (8 + 4));
  const int clock[] = {2, 3, 10, 5, 9, 10, 5, 9};
  for (int p = 0; p < 8; ++p) {
    EXPECT_EQ(quads[2 * p + 1].texture, GlyphTextureId(clock[p]));
    EXPECT_NEAR(quads[2 * p + 1].corners[1].x, 640 * (0.69f + p * 0.047f * 0.79f), 1e-3f);
  }
  const float xs[] = {0.01f, 0.04713f, 0.08426f, 0.12139f};
  for (int p = 0; p < 4; ++p) {
    // The clock's eight characters take quads 0 to 15, so the counter's pairs start at 16, and
    // digit p of 1234 is glyph p + 1.
    const DrawnQuad& q = quads[16 + 2 * p + 1];
    EXPECT_EQ(q.texture, GlyphTextureId(p + 1));
    EXPECT_NEAR(q.corners[1].x, 640 * xs[p], 1e-3f);
    EXPECT_NEAR(q.corners[1].y, 480 * 0.01f, 1e-3f);
  }
}

TEST_F(OverlayDrawTest, CounterAtZeroDrawsOneGlyph) {
  app->settings.ShowTime = FALSE;
  app->settings.ShowFPS = TRUE;
  app->frameClock.framesPerSecond = 0;
  Draw(10, 0, 0);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[1].texture, GlyphTextureId(0));
}

TEST_F(OverlayDrawTest, BothOffOnlySetsAndRestoresStates) {
  app->settings.ShowTime = FALSE;
  app->settings.ShowFPS = FALSE;
  Draw(12, 0, 0);
  EXPECT_TRUE(quads.empty());
  std::vector<std::string> texts;
  for (const TraceCall& c : trace.Log().Since(mark)) {
    if (c.name != "BeginScene" && c.name != "EndScene") texts.push_back(c.Text());
  }
  const std::uint64_t quadId = static_cast<TraceVertexBuffer*>(
                                   app->bufferPool.vertexBuffers[app->overlay.overlayQuad].buffer)
                                   ->TraceId();
  // The last two calls put back the two states that the first two changed. The buffer's id is
  // given out at run time, so it is looked up above.
  const std::vector<std::string> expected = {
      "SetRenderState(7, 0)", "SetRenderState(27, 1)",
      "SetTexture(0, 0)",     "SetRenderState(24, 0)",
      "SetVertexShader(324)", "SetStreamSource(0, " + std::to_string(quadId) + ", 28)",
      "SetRenderState(7, 1)", "SetRenderState(27, 0)"};
  EXPECT_EQ(texts, expected);
}

TEST_F(OverlayDrawTest, MissingGlyphIsDrawnUntextured) {
  // An empty record stands in for a glyph that failed to load. Both passes must still be drawn,
  // with no texture left over from an earlier draw.
  app->overlay.glyphs[5] = TextureRecord{};
  app->settings.ShowTime = FALSE;
  app->settings.ShowFPS = TRUE;
  app->frameClock.framesPerSecond = 5;
  Draw(10, 0, 0);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].texture, 0u);
  EXPECT_EQ(quads[1].texture, 0u);
}

}  // namespace
