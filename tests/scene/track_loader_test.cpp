/*
 * Feeds track files built in memory to LoadTracks and checks the tables it fills: key and segment
 * counts, flags, optional targets and measured segment lengths. Files that end early or declare
 * more than the tables hold must still load, keeping what fits. Where a second track follows, it
 * shows that the reader consumed exactly the bytes of the first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "scene/track_follower.h"
#include "track_file_builder.h"

namespace {

// Expects a result of 0 for whatever file it is given, cut or empty ones included; what was really
// loaded shows only in trackCount.
std::unique_ptr<TrackFollower> Load(const std::vector<uint8_t>& file) {
  auto follower = std::make_unique<TrackFollower>();
  EXPECT_EQ(0, follower->LoadTracks("Data/Cam_Tracks.evd", file.data(),
                                    static_cast<uint32_t>(file.size())));
  return follower;
}

// Neighbouring segments share an end key, so the count is (keys - 1) / 3 rounded down: 34 keys
// give 11, and 14 or 15 give 4 with the spare keys still stored. The upper half of the count word
// must be ignored.
TEST(TrackLoader, KeyCountsGiveWholeSegmentsOnly) {
  struct Case {
    int keys;
    uint32_t highBits;
    int segments;
  } cases[] = {{34, 0xBEEF, 11}, {4, 0, 1}, {13, 0, 4}, {14, 0x1, 4}, {15, 0, 4}};
  for (const Case& c : cases) {
    TrackSpec spec;
    for (int k = 0; k < c.keys; ++k) spec.keys.push_back(KeySpec{float(k), 0, 0});
    spec.highBits = c.highBits;
    auto f = Load(TrackFileBuilder().Track(spec).Track(StraightTrack(1)).Build());
    SCOPED_TRACE(c.keys);
    ASSERT_EQ(2, f->trackCount);
    EXPECT_EQ(c.keys, f->tracks[0].keyCount);
    EXPECT_EQ(c.segments, f->tracks[0].segmentCount);
    EXPECT_FLOAT_EQ(float(c.keys - 1), f->tracks[0].keys[c.keys - 1].position.x);
    // The track after it starts where this one ended.
    EXPECT_EQ(4, f->tracks[1].keyCount);
    EXPECT_FLOAT_EQ(3.0f, f->tracks[1].keys[3].position.x);
    EXPECT_EQ(0, f->currentTrack);
  }
}

TEST(TrackLoader, KeyFieldsFlagsAndTargets) {
  TrackSpec spec = StraightTrack(1);
  spec.closed = 1;
  spec.excluded = 2;  // only 1 sets a flag
  spec.fixedCamera = 1;
  spec.keys[0].speed = 2.5f;
  spec.keys[0].pause = 0.84f;
  spec.keys[0].hasTarget = 1;
  spec.keys[0].tx = 7;
  spec.keys[0].ty = 8;
  spec.keys[0].tz = 9;
  // If the reader skipped 12 target bytes here, the speed of 4 below and the position of key 2
  // would come out wrong.
  spec.keys[1].hasTarget = 2;  // no target, and no target bytes follow
  spec.keys[1].speed = 4.0f;
  auto f = Load(TrackFileBuilder().Track(spec).Build());
  const CameraTrack& t = f->tracks[0];
  EXPECT_TRUE(t.closed);
  EXPECT_FALSE(t.excludedFromShots);
  EXPECT_TRUE(t.fixedCamera);
  EXPECT_FLOAT_EQ(2.5f, t.keys[0].speed);
  EXPECT_FLOAT_EQ(0.84f, t.keys[0].pause);
  ASSERT_TRUE(t.keys[0].hasTarget);
  EXPECT_FLOAT_EQ(8.0f, t.keys[0].target.y);
  EXPECT_FALSE(t.keys[1].hasTarget);
  EXPECT_FLOAT_EQ(4.0f, t.keys[1].speed);
  EXPECT_FLOAT_EQ(2.0f, t.keys[2].position.x);
}

TEST(TrackLoader, StraightSegmentMeasuresItsChord) {
  auto f = Load(TrackFileBuilder().Track(StraightTrack(2, 3.0f)).Build());
  EXPECT_NEAR(3.0f, f->tracks[0].segmentLength[0], 1e-5f);
  EXPECT_NEAR(3.0f, f->tracks[0].segmentLength[1], 1e-5f);
  EXPECT_TRUE(f->IsTrackTravellable(0));
}

// The ends lie 3 apart and the path through the handles is 9 long; the curve's length must fall
// between the two.
TEST(TrackLoader, CurvedSegmentIsLongerThanItsChord) {
  TrackSpec spec;
  spec.keys = {KeySpec{0, 0, 0}, KeySpec{0, 3, 0}, KeySpec{3, 3, 0}, KeySpec{3, 0, 0}};
  auto f = Load(TrackFileBuilder().Track(spec).Build());
  EXPECT_GT(f->tracks[0].segmentLength[0], 3.0f + 1.0f);
  EXPECT_LT(f->tracks[0].segmentLength[0], 9.0f);
}

TEST(TrackLoader, FileEndingEarlyKeepsTheCompleteTracks) {
  std::vector<uint8_t> file =
      TrackFileBuilder().Track(StraightTrack(1)).Track(StraightTrack(2)).Build();
  for (size_t cut = 0; cut < file.size(); ++cut) {
    std::vector<uint8_t> head(file.begin(), file.begin() + cut);  // exact size: ASan sees overreads
    auto f = Load(head);
    // The count word takes 4 bytes, a track header 7 and a key without target 21, so the first
    // track is complete from byte 95 on. The second is never complete inside the loop, as the last
    // byte is always missing.
    int complete = cut >= 4 + 7 + 4 * 21 ? 1 : 0;
    ASSERT_EQ(complete, f->trackCount) << cut;
  }
  EXPECT_EQ(2, Load(file)->trackCount);
  EXPECT_EQ(0, Load({})->trackCount);
}

// The tables hold 50 tracks of 150 keys. Track t is t + 1 long, so index 49 must measure 50. Of
// 181 keys 150 are kept, which gives 149 / 3 = 49 segments.
TEST(TrackLoader, CountsBeyondTheTablesAreCut) {
  TrackFileBuilder many;
  for (int t = 0; t < 60; ++t) many.Track(StraightTrack(1, float(t + 1)));
  auto f = Load(many.Build());
  EXPECT_EQ(50, f->trackCount);
  EXPECT_NEAR(50.0f, f->tracks[49].segmentLength[0], 1e-3f);

  TrackSpec longTrack = StraightTrack(60, 1.0f);  // 181 keys
  auto g = Load(TrackFileBuilder().Track(longTrack).Track(StraightTrack(1, 2.0f)).Build());
  ASSERT_EQ(2, g->trackCount);
  EXPECT_EQ(150, g->tracks[0].keyCount);
  EXPECT_EQ(49, g->tracks[0].segmentCount);
  EXPECT_NEAR(2.0f, g->tracks[1].segmentLength[0], 1e-5f);  // the spare keys were skipped

  // A negative count means no tracks.
  EXPECT_EQ(0, Load(TrackFileBuilder().Track(StraightTrack(1)).BuildWithCount(-3))->trackCount);
}

// A track cannot be travelled if it has no whole segment, a segment of zero length or a speed that
// is not finite. Index 4 is one past the last track and -1 lies before the first.
TEST(TrackLoader, UntravellableTracks) {
  TrackSpec three;
  three.keys = {KeySpec{0, 0, 0}, KeySpec{1, 0, 0}, KeySpec{2, 0, 0}};
  TrackSpec zeroLength = StraightTrack(2);
  for (int k = 3; k <= 6; ++k) zeroLength.keys[k] = KeySpec{0, 0, 0};  // segment 1 is a point
  TrackSpec infiniteSpeed = StraightTrack(1);
  infiniteSpeed.keys[3].speed = 1.0f / 0.0f;
  auto f = Load(TrackFileBuilder()
                    .Track(three)
                    .Track(zeroLength)
                    .Track(infiniteSpeed)
                    .Track(StraightTrack(1))
                    .Build());
  EXPECT_FALSE(f->IsTrackTravellable(0));
  EXPECT_FALSE(f->IsTrackTravellable(1));
  EXPECT_FALSE(f->IsTrackTravellable(2));
  EXPECT_TRUE(f->IsTrackTravellable(3));
  EXPECT_FALSE(f->IsTrackTravellable(4));
  EXPECT_FALSE(f->IsTrackTravellable(-1));
}

}  // namespace
