// The generated world on the trace device: loading it whole and flying the camera through
// several shots, each change captured and faded out over the next.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/os/embedded_resources.h"
#include "scene/billboards.h"
#include "scene_rig.h"
#include "shell/saver_entry.h"

namespace {

TEST(WorldRun, GeneratedWorldPlaysSeveralShotsWithCrossFades) {
  std::vector<uint8_t> pack = EmbeddedPack(453);
  if (pack.empty()) GTEST_SKIP() << "the build holds no generated scene pack";
  SetFixedRandomSeed(12345);
  SceneRig rig(pack);
  ASSERT_EQ(0, rig.saver->LoadScene(rig.device));
  ClearFixedRandomSeed();
  CNatureSaver& s = *rig.saver;
  ASSERT_GT(s.follower.trackCount, 0);
  ASSERT_GT(s.director.playlist.count, 1);
  EXPECT_NE(0u, s.billboards.shader);
  ASSERT_TRUE(s.shotFade.enabled);

  int shotChanges = 0, fadedFrames = 0;
  int lastPosition = s.director.playlist.position;
  float lastAlpha = s.shotFade.alpha;
  TraceDevice* d = rig.Trace();
  // Five minutes of scene time at 10 frames a second.
  for (int frame = 0; frame < 3000; ++frame) {
    ASSERT_EQ(0, s.UpdateFrame(rig.device, 100.0f));
    if (s.shotFade.alpha > lastAlpha) {
      ++shotChanges;
      EXPECT_EQ(255.0f, s.shotFade.alpha);
      EXPECT_NE(lastPosition, -1);
    }
    lastAlpha = s.shotFade.alpha;
    lastPosition = s.director.playlist.position;
    const CameraView& v = s.director.view;
    ASSERT_TRUE(std::isfinite(v.eye.x) && std::isfinite(v.eye.y) && std::isfinite(v.eye.z) &&
                std::isfinite(v.yaw) && std::isfinite(v.pitch))
        << "frame " << frame;
    if (frame % 10 == 0 || s.shotFade.alpha > 0.0f) {
      d->ClearDraws();
      ASSERT_EQ(0, s.RenderFrame(rig.device));
      ASSERT_FALSE(d->InScene());
      if (s.shotFade.alpha > 0.0f) {
        ++fadedFrames;
        // The darkening strip, then the captured frame added on top of it.
        bool fadeDrawn = false;
        const std::vector<TraceDraw>& draws = d->Draws();
        for (std::size_t i = 0; i + 1 < draws.size() && !fadeDrawn; ++i) {
          const TraceDraw& darken = draws[i];
          const TraceDraw& add = draws[i + 1];
          fadeDrawn = darken.type == D3DPT_TRIANGLESTRIP && darken.textures[0] == 0 &&
                      darken.RenderState(D3DRS_SRCBLEND) == D3DBLEND_ZERO &&
                      darken.RenderState(D3DRS_DESTBLEND) == D3DBLEND_INVSRCALPHA &&
                      add.type == D3DPT_TRIANGLESTRIP && add.textures[0] != 0 &&
                      add.RenderState(D3DRS_SRCBLEND) == D3DBLEND_SRCALPHA &&
                      add.RenderState(D3DRS_DESTBLEND) == D3DBLEND_ONE;
        }
        EXPECT_TRUE(fadeDrawn) << "frame " << frame;
      }
    }
  }
  EXPECT_GE(shotChanges, 3);
  RecordProperty("shot_changes", shotChanges);
  RecordProperty("faded_frames", fadedFrames);
  EXPECT_GE(fadedFrames, 3 * 8);  // each fade lasts more than eight frames of 0.1 s
}

}  // namespace
