// The generated tracks, river, grass, billboards and sky box, read by the program's loaders and
// checked against the terrain they stand on and the limits of the data model.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scene/billboards.h"
#include "scene/elements/sky_box.h"
#include "scene/grass.h"
#include "scene/track_follower.h"
#include "scene_device_fixture.h"

namespace {

using worldtest::Pack;

// Point of a segment with the program's parameter direction: t = 1 at P0, t = 0 at P3.
Vec3 Bezier(const Vec3* p, float t) {
  // With s = 1 - t the weights below are the cubic Bernstein ones and sum to 1. At t = 1 only P0
  // counts; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
  const float s = 1 - t;  // 0 at P0
  float a = (1 - s) * (1 - s) * (1 - s), b = 3 * (1 - s) * (1 - s) * s, c = 3 * (1 - s) * s * s,
        d = s * s * s;
  return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
          a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y,
          a * p[0].z + b * p[1].z + c * p[2].z + d * p[3].z};
}

// Finds the sampled point of the strip's centre line nearest to (x, z) and sets `halfWidth` to the
// strip's half width there. With fewer than four points there is no segment: the result is 1e9 and
// `halfWidth` keeps the caller's value, so callers set it first.
double DistanceToStrip(const worldtest::StripData& s, double x, double z, double& halfWidth) {
  double best = 1e9;
  // Neighbouring segments share an anchor, so 7 points make (7 - 1) / 3 = 2 segments, points 0 to
  // 3 and 3 to 6. The cast comes before the subtraction so that an empty list gives 0 and does not
  // wrap.
  const int segments = (static_cast<int>(s.points.size()) - 1) / 3;
  for (int g = 0; g < segments; ++g) {
    Vec3 p[4];
    for (int k = 0; k < 4; ++k)
      p[k] = {s.points[3 * g + k][0], s.points[3 * g + k][1], s.points[3 * g + k][2]};
    for (int j = 0; j <= 60; ++j) {
      // Running t from 1 down to 0 makes j = 0 the segment's first anchor, in step with the j / 60
      // that blends the widths.
      float t = 1 - j / 60.0f;
      Vec3 q = Bezier(p, t);
      // Height is left out: the distance is measured in plan.
      double d = std::hypot(q.x - x, q.z - z);
      if (d < best) {
        best = d;
        // The width is blended linearly between the two anchors, and the control points' own
        // widths are not read. Anchors of 4 and 6 give 5 at j = 30.
        halfWidth = s.points[3 * g][3] + (s.points[3 * g + 3][3] - s.points[3 * g][3]) * j / 60.0;
      }
    }
  }
  // Because only samples are measured, the result can be slightly more than the true distance to
  // the curve, but not less beyond rounding.
  return best;
}

// True when (x, z) lies on any water strip, `margin` beyond its edge included.
bool InWater(const std::vector<worldtest::StripData>& strips, double x, double z, double margin) {
  for (const auto& s : strips) {
    double hw = 0;
    if (DistanceToStrip(s, x, z, hw) < hw + margin) return true;
  }
  return false;
}

// Gives each test the loaded terrain and the parsed water strips, so that paths, plants and water
// can be checked against the same ground.
class SceneFilesTest : public SceneDeviceTest {
 protected:
  // The base SetUp has to run first, as the terrain loader uses its device. A fatal failure here
  // keeps the test body from running on half-loaded data.
  void SetUp() override {
    SceneDeviceTest::SetUp();
    LoadGeneratedTerrain(terrain_);
    bool ok = false;
    strips_ = worldtest::ParseRiver(Pack(453).Extract("Data/Road.erd"), ok);
    ASSERT_TRUE(ok);
  }
  // Outside the grid this records a failure and returns 0. It uses EXPECT because the ASSERT
  // macros return without a value and cannot stand in a function that returns a double.
  double Ground(double x, double z) {
    double y = 0;
    EXPECT_TRUE(MeshHeight(terrain_, x, z, y)) << x << ", " << z;
    return y;
  }
  Terrain terrain_;
  std::vector<worldtest::StripData> strips_;
};

TEST_F(SceneFilesTest, TracksAreTravellableAndCarryTheTargetsTheirUseNeeds) {
  std::vector<std::uint8_t> file = Pack(453).Extract("Data/Cam_Tracks.evd");
  ASSERT_FALSE(file.empty());
  static TrackFollower follower;
  follower.LoadTracks("Data/Cam_Tracks.evd", file.data(), static_cast<std::uint32_t>(file.size()));
  ASSERT_GT(follower.trackCount, 0);
  ASSERT_LE(follower.trackCount, 50);
  int shots = 0, creatures = 0, fixed = 0;
  for (int i = 0; i < follower.trackCount; ++i) {
    const CameraTrack& t = follower.tracks[i];
    SCOPED_TRACE("track " + std::to_string(i));
    EXPECT_LE(t.keyCount, 150);
    // Segments share their end keys, so n segments need 3n + 1 keys: 7 keys make two, while an
    // eighth or ninth would belong to none.
    EXPECT_EQ(1, t.keyCount % 3) << "keys beyond the last segment";
    EXPECT_TRUE(t.travellable);
    for (int s = 0; s < t.segmentCount; ++s) EXPECT_GT(t.segmentLength[s], 0.5f);
    // A fixed camera looks from its targets, and a creature is watched from them, so these tracks
    // need one at every anchor. On other tracks a target is optional.
    bool needsTargets = t.fixedCamera || t.excludedFromShots;
    for (int k = 0; k < t.keyCount; k += 3) {
      if (needsTargets) {
        EXPECT_TRUE(t.keys[k].hasTarget) << "anchor " << k;
      }
      EXPECT_GE(t.keys[k].speed, 0.05f);
      EXPECT_LE(t.keys[k].speed, 0.6f) << "calm speeds";
      if (t.keys[k].hasTarget) {
        // A watching camera stands there: in the valley and above the ground.
        const Vec3& e = t.keys[k].target;
        EXPECT_GT(e.x, -75);
        EXPECT_LT(e.x, 75);
        EXPECT_GT(e.z, -100);
        EXPECT_LT(e.z, 100);
        // An optional target on a riding track is held to the valley's bounds above, but not to a
        // height over the ground.
        if (needsTargets) {
          EXPECT_GT(e.y, Ground(e.x, e.z) + 1.0) << "target of anchor " << k;
        }
      }
    }
    if (t.excludedFromShots)
      ++creatures;
    else
      ++shots;
    // Counted apart from the two groups above, so a fixed track is also one of the shots or
    // creatures.
    if (t.fixedCamera) ++fixed;
  }
  EXPECT_GE(shots, 4);
  EXPECT_GE(fixed, 1);
  EXPECT_GE(creatures, 3);  // a fish and two butterflies
}

TEST_F(SceneFilesTest, RidingCamerasStayInsideTheValleyAndAboveTheGround) {
  std::vector<std::uint8_t> file = Pack(453).Extract("Data/Cam_Tracks.evd");
  static TrackFollower follower;
  follower.LoadTracks("Data/Cam_Tracks.evd", file.data(), static_cast<std::uint32_t>(file.size()));
  for (int i = 0; i < follower.trackCount; ++i) {
    const CameraTrack& t = follower.tracks[i];
    if (t.excludedFromShots) continue;
    for (int s = 0; s < t.segmentCount; ++s)
      for (int j = 0; j <= 40; ++j) {
        // Each segment is sampled at 41 points with both ends included, so the joints between
        // segments are checked too.
        Vec3 p = TrackSegmentPoint(t, s, 1 - j / 40.0f);
        if (t.fixedCamera) continue;  // the moving point may run low; the eye is at the targets
        // These four stop the test at the first point outside, before Ground is asked for a height
        // there.
        ASSERT_GT(p.x, -73);
        ASSERT_LT(p.x, 73);
        ASSERT_GT(p.z, -98);
        ASSERT_LT(p.z, 98);
        EXPECT_GT(p.y, Ground(p.x, p.z) + 1.0) << "track " << i << " segment " << s;
        // Over water Ground gives the river bed, so the check above says little about the surface:
        // with a bed at -2, an eye at -0.9 would pass it. Hence a fixed height is asked for here.
        if (InWater(strips_, p.x, p.z, 0)) {
          EXPECT_GT(p.y, 1.5) << "track " << i << " skims the water";
        }
      }
  }
}

TEST_F(SceneFilesTest, CreaturePathsSwimInTheRiverAndFlyOverTheMeadows) {
  std::vector<std::uint8_t> file = Pack(453).Extract("Data/Cam_Tracks.evd");
  static TrackFollower follower;
  follower.LoadTracks("Data/Cam_Tracks.evd", file.data(), static_cast<std::uint32_t>(file.size()));
  // Guards the fixed indexes 7 to 9 used below. The tests on excludedFromShots then catch a
  // reordering that puts a camera track in one of these places.
  ASSERT_GE(follower.trackCount, 10);
  // Track 7 is the fish, 8 and 9 the butterflies.
  const CameraTrack& fish = follower.tracks[7];
  ASSERT_TRUE(fish.excludedFromShots);
  for (int s = 0; s < fish.segmentCount; ++s)
    for (int j = 0; j <= 30; ++j) {
      Vec3 p = TrackSegmentPoint(fish, s, 1 - j / 30.0f);
      // A margin of 0 holds the path's own line inside the strip; the width of the fish is not
      // counted.
      EXPECT_TRUE(InWater(strips_, p.x, p.z, 0))
          << "fish out of the water at " << p.x << ", " << p.z;
      EXPECT_LT(p.y, 0.0f);
      EXPECT_GT(p.y, Ground(p.x, p.z)) << "fish under the river bed at " << p.x << ", " << p.z;
    }
  for (int b : {8, 9}) {
    const CameraTrack& t = follower.tracks[b];
    ASSERT_TRUE(t.excludedFromShots);
    for (int s = 0; s < t.segmentCount; ++s)
      for (int j = 0; j <= 30; ++j) {
        Vec3 p = TrackSegmentPoint(t, s, 1 - j / 30.0f);
        double g = Ground(p.x, p.z);
        // The butterflies keep to a band from 0.5 to 4 units over the ground below them, so the
        // limits rise and fall with the terrain.
        EXPECT_GT(p.y, g + 0.5);
        EXPECT_LT(p.y, g + 4.0);
        EXPECT_FALSE(InWater(strips_, p.x, p.z, 1.0));
      }
  }
}

TEST_F(SceneFilesTest, RiverStripsLieOverTheBedAndPassTheRiverSounds) {
  ASSERT_GE(strips_.size(), 1u);
  ASSERT_LE(strips_.size(), 25u);
  for (const auto& s : strips_) {
    SCOPED_TRACE(s.texture);
    EXPECT_LE(s.points.size(), 150u);
    // Four points make one segment. With fewer, the loop below would run no times and check
    // nothing.
    EXPECT_GE(s.points.size(), 4u);
    EXPECT_GT(s.textureLength, 0);
    EXPECT_FALSE(Pack(453).Extract("Texture\\" + s.texture).empty());
    const int segments = (static_cast<int>(s.points.size()) - 1) / 3;
    for (int g = 0; g < segments; ++g) {
      Vec3 p[4];
      for (int k = 0; k < 4; ++k)
        p[k] = {s.points[3 * g + k][0], s.points[3 * g + k][1], s.points[3 * g + k][2]};
      for (int j = 0; j <= 20; ++j) {
        Vec3 q = Bezier(p, 1 - j / 20.0f);
        // Only x is let off here; a point beyond the grid's edge in z would still fail inside
        // Ground.
        if (q.x <= -75 || q.x >= 75) continue;  // a strip may run out past the edge
        // Tests the centre line only, not the strip's edges, where the bank may rise.
        EXPECT_GT(q.y, Ground(q.x, q.z) + 0.25)
            << "water below the ground at " << q.x << ", " << q.z;
      }
    }
  }
  // Both points are measured against strip 0 alone, so the strip that passes them has to stay
  // first in the file.
  double hw = 0;
  EXPECT_LT(DistanceToStrip(strips_[0], -10, -3, hw), hw);
  EXPECT_LT(DistanceToStrip(strips_[0], -33, -3, hw), hw);
}

TEST_F(SceneFilesTest, CamerasLookOverTheGrass) {
  // Grass blades stand up to about 3.8 units (2.25 x 1.69) and scatter 3.75 from their centre.
  std::vector<std::uint8_t> grass = Pack(453).Extract("Data/grass.egr");
  std::vector<std::uint8_t> file = Pack(453).Extract("Data/Cam_Tracks.evd");
  static TrackFollower follower;
  follower.LoadTracks("Data/Cam_Tracks.evd", file.data(), static_cast<std::uint32_t>(file.size()));
  std::vector<Vec3> eyes;
  for (int i = 0; i < follower.trackCount; ++i) {
    const CameraTrack& t = follower.tracks[i];
    // Collects the places a camera can look from: the targets of fixed and creature tracks, and
    // sampled points along the riding ones.
    for (int k = 0; k < t.keyCount; k += 3)
      if (t.keys[k].hasTarget && (t.fixedCamera || t.excludedFromShots))
        eyes.push_back(t.keys[k].target);
    if (t.excludedFromShots || t.fixedCamera) continue;
    for (int s = 0; s < t.segmentCount; ++s)
      for (int j = 0; j <= 40; ++j) eyes.push_back(TrackSegmentPoint(t, s, 1 - j / 40.0f));
  }
  // A count comes first, then 16 bytes for each patch: x, y, z and the number of blades.
  worldtest::Reader r{grass};
  int count = r.I32();
  for (int i = 0; i < count; ++i) {
    float x = r.F32(), y = r.F32(), z = r.F32();
    // The blade count is not needed, but it has to be read to bring the reader to the next patch.
    r.I32();
    // The radius of 4.5 leaves 0.75 beyond the farthest scattered blade. Patches farther off
    // cannot reach the eye and are not compared.
    for (const Vec3& e : eyes)
      if (std::hypot(e.x - x, e.z - z) < 4.5) {
        EXPECT_GT(e.y, y + 3.8) << "eye in the grass at " << e.x << ", " << e.z;
      }
  }
}

TEST_F(SceneFilesTest, NoCameraPassesThroughATree) {
  std::vector<std::uint8_t> boards = Pack(453).Extract("Data/Billboard.ebl");
  Billboards billboards;
  billboards.LoadBillboards(device_, "Data/Billboard.ebl", boards.data(),
                            static_cast<std::uint32_t>(boards.size()));
  std::vector<std::uint8_t> file = Pack(453).Extract("Data/Cam_Tracks.evd");
  static TrackFollower follower;
  follower.LoadTracks("Data/Cam_Tracks.evd", file.data(), static_cast<std::uint32_t>(file.size()));
  std::vector<Vec3> eyes;
  for (int i = 0; i < follower.trackCount; ++i) {
    const CameraTrack& t = follower.tracks[i];
    // Unlike the grass test, this takes every target, those on riding tracks included.
    for (int k = 0; k < t.keyCount; k += 3)
      if (t.keys[k].hasTarget) eyes.push_back(t.keys[k].target);
    if (t.excludedFromShots || t.fixedCamera) continue;
    for (int s = 0; s < t.segmentCount; ++s)
      for (int j = 0; j <= 60; ++j) eyes.push_back(TrackSegmentPoint(t, s, 1 - j / 60.0f));
  }
  for (int i = 0; i < billboards.table.count; ++i) {
    const BillboardRecord& b = billboards.table.records[i];
    // Kinds 0 to 2 are not treated as trees, and an eye may come close to them.
    if (b.kind < 3) continue;
    // The quad reaches from 1.5 x scale below the anchor to 0.5 x scale above it. At scale 4 with
    // the anchor at y = 6 it spans 0 to 8.
    const float top = b.position.y + 0.5f * b.scale;
    for (const Vec3& e : eyes) {
      // An eye at or above the top flies over the tree and may cross it in plan. A lower one must
      // keep half the scale plus 0.5 away, which is 2.5 units at scale 4.
      if (e.y < top) {
        EXPECT_GT(std::hypot(e.x - b.position.x, e.z - b.position.z), 0.5 * b.scale + 0.5)
            << "eye at " << e.x << ", " << e.y << ", " << e.z << " inside tree " << i;
      }
    }
  }
}

TEST_F(SceneFilesTest, GrassPatchesSitOnDryGround) {
  std::vector<std::uint8_t> file = Pack(453).Extract("Data/grass.egr");
  ASSERT_FALSE(file.empty());
  Grass grass;
  grass.LoadGrassPatches(device_, "Data/grass.egr", file.data(),
                         static_cast<std::uint32_t>(file.size()));
  // The checks below read the patches from the raw bytes, not from the loaded object.
  worldtest::Reader r{file};
  int count = r.I32();
  ASSERT_GT(count, 0);
  ASSERT_LE(count, 150);
  // The exact size rules out cut or trailing records, so the reads below stay inside the file; 150
  // patches take 2404 bytes. The count is known to be positive by now, so the unsigned product
  // cannot wrap.
  ASSERT_EQ(4u + 16u * count, file.size());
  for (int i = 0; i < count; ++i) {
    float x = r.F32(), y = r.F32(), z = r.F32();
    int blades = r.I32();
    EXPECT_GT(blades, 0);
    EXPECT_NEAR(Ground(x, z), y, 0.05);
    // Blades scatter up to 3.75 units from the centre.
    EXPECT_FALSE(InWater(strips_, x, z, 3.75)) << "patch at " << x << ", " << z;
  }
}

TEST_F(SceneFilesTest, BillboardsStandOnTheGroundOutOfTheWater) {
  std::vector<std::uint8_t> file = Pack(453).Extract("Data/Billboard.ebl");
  ASSERT_FALSE(file.empty());
  Billboards billboards;
  billboards.LoadBillboards(device_, "Data/Billboard.ebl", file.data(),
                            static_cast<std::uint32_t>(file.size()));
  ASSERT_GE(billboards.table.count, 200);
  ASSERT_LE(billboards.table.count, 1000);
  // Each record takes 20 bytes after the 4-byte count, so 200 billboards make 4004 bytes.
  ASSERT_EQ(4u + 20u * billboards.table.count, file.size());
  int perKind[10] = {};
  for (int i = 0; i < billboards.table.count; ++i) {
    const BillboardRecord& b = billboards.table.records[i];
    // The two range checks are fatal because `kind` indexes the ten counters below.
    ASSERT_GE(b.kind, 0);
    ASSERT_LE(b.kind, 9);
    perKind[b.kind]++;
    EXPECT_GT(b.scale, 0.3f);
    EXPECT_LT(b.scale, 12.0f);
    // The quad's lower edge lies 1.5 x scale below the anchor: at the ground, slightly sunk.
    double foot = b.position.y - 1.5 * b.scale;
    double g = Ground(b.position.x, b.position.z);
    EXPECT_LT(foot, g + 0.05) << "floating billboard " << i;
    EXPECT_GT(foot, g - 0.6) << "buried billboard " << i;
    // Trees, kind 3 and up, keep a full unit from the water's edge; the smaller kinds may stand as
    // near as 0.3.
    EXPECT_FALSE(InWater(strips_, b.position.x, b.position.z, b.kind >= 3 ? 1.0 : 0.3))
        << "billboard " << i;
  }
  for (int k = 0; k < 10; ++k) EXPECT_GT(perKind[k], 0) << "kind " << k << " unused";
}

TEST_F(SceneFilesTest, WillowsAreSmallEnoughToSwayInTheWind) {
  // The program holds a billboard of kind 3 or above still from scale 5 on: a willow's hanging
  // strands have to move, so every willow (kind 9) stays below it.
  std::vector<std::uint8_t> file = Pack(453).Extract("Data/Billboard.ebl");
  Billboards billboards;
  billboards.LoadBillboards(device_, "Data/Billboard.ebl", file.data(),
                            static_cast<std::uint32_t>(file.size()));
  int willows = 0;
  for (int i = 0; i < billboards.table.count; ++i) {
    const BillboardRecord& b = billboards.table.records[i];
    if (b.kind != 9) continue;
    ++willows;
    EXPECT_LT(b.scale, 5.0f) << "willow " << i;
  }
  // Without this, a file with no willow would pass with nothing checked.
  EXPECT_GT(willows, 0);
}

TEST_F(SceneFilesTest, SkyBoxNamesSixFacesThatThePackHolds) {
  std::vector<std::uint8_t> file = Pack(453).Extract("Data/SkyBox.esb");
  ASSERT_FALSE(file.empty());
  static SkyBox sky;
  sky.LoadSkyBox("Data/SkyBox.esb", file.data(), static_cast<std::uint32_t>(file.size()));
  // Fatal, as the loop below reads set 0.
  ASSERT_EQ(1, sky.setCount);
  // The order matters: suffix f is compared with face f as the loader numbers them, so swapped
  // faces fail even when all six images exist.
  const char* suffixes[6] = {"_bk.jpg", "_ft.jpg", "_rt.jpg", "_lf.jpg", "_up.jpg", "_dn.jpg"};
  for (int f = 0; f < 6; ++f) {
    std::string name = sky.sets[0].faces[f].name;
    // Each suffix has 7 characters; a shorter name would make size() - 7 wrap and substr throw.
    ASSERT_GE(name.size(), 7u);
    EXPECT_EQ(suffixes[f], name.substr(name.size() - 7));
    EXPECT_FALSE(Pack(453).Extract(name).empty()) << name;
  }
}

}  // namespace
