// The generated valley on the trace device through frames of every length the frame loop can hand
// on (none, 1 ms, 33 ms, a 5 s stall, the zero of a wrapped clock), mixed: the camera and every
// creature stay at finite positions and the shots keep changing. bench/soak/run is the long run.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/os/embedded_resources.h"
#include "scene/scene_rig.h"
#include "shell/saver_entry.h"

namespace {

bool Finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST(VariedFrameSteps, PositionsStayFiniteAndShotsChange) {
  std::vector<uint8_t> pack = EmbeddedPack(453);
  if (pack.empty()) GTEST_SKIP() << "the build holds no generated scene pack";
  SetFixedRandomSeed(4242);
  SceneRig rig(pack);
  ASSERT_EQ(0, rig.saver->LoadScene(rig.device));
  ClearFixedRandomSeed();
  CNatureSaver& s = *rig.saver;
  ASSERT_GT(s.map.entryCount, 0);

  // A repeating pattern with every kind of step next to every other: stalls after no time, no
  // time after stalls, single milliseconds between ordinary frames.
  const float pattern[] = {33,   33,   0,  33, 1, 5000, 0, 1,  33, 33,
                           5000, 5000, 33, 0,  0, 1,    1, 33, 33, 33};
  int shotChanges = 0;
  int lastPosition = s.director.playlist.position;
  for (int frame = 0; frame < 3000; ++frame) {
    const float step = pattern[frame % (sizeof pattern / sizeof pattern[0])];
    ASSERT_EQ(0, s.UpdateFrame(rig.device, step)) << "frame " << frame;
    if (frame % 25 == 0) {
      ASSERT_EQ(0, s.RenderFrame(rig.device)) << "frame " << frame;
    }
    rig.Log().Clear();
    rig.Trace()->ClearDraws();
    const CameraView& v = s.director.view;
    ASSERT_TRUE(Finite(v.eye) && std::isfinite(v.yaw) && std::isfinite(v.pitch))
        << "camera at frame " << frame << " after a step of " << step << " ms";
    for (int i = 0; i < s.map.entryCount; ++i) {
      const MapEntry& e = s.map.entries[i];
      ASSERT_TRUE(Finite(e.trackPosition) && std::isfinite(e.yaw) && std::isfinite(e.pitch) &&
                  std::isfinite(e.animationTime))
          << "creature " << i << " at frame " << frame << " after a step of " << step << " ms";
    }
    if (s.director.playlist.position != lastPosition) {
      ++shotChanges;
      lastPosition = s.director.playlist.position;
    }
  }
  EXPECT_GE(shotChanges, 5);
}

}  // namespace
