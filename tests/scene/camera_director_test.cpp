/*
 * Drives the camera director over track files built in memory, checking where the eye stands,
 * where it looks and when it moves on. A builder's bytes go into a follower, the playlist is drawn
 * from that follower and the creature map, and each Step moves the current shot on. The follower
 * is shared with other users, so the director keeps its own segment and distance. When a shot
 * ends, a callback is counted and the next playlist entry starts within the same Step. Some tests
 * fill the playlist by hand, because the built one is shuffled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

#include "scene/camera_director.h"
#include "scene/elements/scene_map.h"
#include "scene/scene_random.h"
#include "scene/shot_playlist.h"
#include "scene/track_follower.h"
#include "track_file_builder.h"

namespace {

// The director is given raw pointers to the follower and the map, and this object's address for
// its callback, so a Rig has to stay where it was constructed.
struct Rig {
  std::unique_ptr<TrackFollower> follower = std::make_unique<TrackFollower>();
  std::unique_ptr<SceneMap> map = std::make_unique<SceneMap>();
  CameraDirector director;
  int captures = 0;

  explicit Rig(const TrackFileBuilder& tracks) {
    std::vector<uint8_t> file = tracks.Build();
    follower->LoadTracks("tracks", file.data(), static_cast<uint32_t>(file.size()));
    director.Attach(follower.get(), map.get(), &Rig::OnShotChange, this);
  }
  static void OnShotChange(void* self) { static_cast<Rig*>(self)->captures += 1; }

  // The playlist has to exist before StartShot picks its current entry. Starting the first shot is
  // not a shot change: captures is still 0 afterwards.
  void Start() {
    BuildShotPlaylist(&director.playlist, *follower, *map);
    director.StartShot();
  }
  // Raises entryCount to cover the index, so entries may be added in any order. The creature is
  // watched unless the caller clears watchFlag on the returned reference.
  MapEntry& Creature(int index, int track, int startSegment = 0) {
    if (map->entryCount <= index) map->entryCount = index + 1;
    MapEntry& e = map->entries[index];
    e.track = track;
    e.startSegment = startSegment;
    e.watchFlag = 1;
    return e;
  }
};

TEST(ShotPlaylist, HoldsEveryUsableTrackAndWatchedCreature) {
  TrackSpec excluded = StraightTrack(1);
  excluded.excluded = 1;
  TrackSpec tooShort;
  tooShort.keys = {KeySpec{0, 0, 0}, KeySpec{1, 0, 0}, KeySpec{2, 0, 0}};
  Rig rig(TrackFileBuilder()
              .Track(StraightTrack(1))
              .Track(excluded)
              .Track(tooShort)
              .Track(StraightTrack(2)));
  // Creature 0 travels the excluded track and still gets a shot: exclusion keeps a track from
  // being a camera ride, not from carrying a creature.
  rig.Creature(0, 1);
  rig.Creature(1, 2);  // its track cannot be travelled
  rig.Creature(2, 1).watchFlag = 0;
  rig.Creature(3, 0);
  SeedSceneRandom(7);
  BuildShotPlaylist(&rig.director.playlist, *rig.follower, *rig.map);
  const ShotPlaylist& list = rig.director.playlist;
  ASSERT_EQ(4, list.count);
  EXPECT_EQ(0, list.position);
  // Tallied by kind and index because the order is random. Tracks 0 and 3 plus creatures 0 and 3
  // make up the four entries, so finding each once leaves no room for a rejected one.
  int seen[2][4] = {};
  for (int i = 0; i < list.count; ++i) seen[list.entries[i].kind][list.entries[i].index] += 1;
  EXPECT_EQ(1, seen[TrackShot][0]);
  EXPECT_EQ(1, seen[TrackShot][3]);
  EXPECT_EQ(1, seen[CreatureShot][0]);
  EXPECT_EQ(1, seen[CreatureShot][3]);
}

TEST(ShotPlaylist, ReshuffleNeverRepeatsTheLastShot) {
  TrackFileBuilder tracks;
  for (int t = 0; t < 3; ++t) tracks.Track(StraightTrack(1));
  Rig rig(tracks);
  ShotPlaylist& list = rig.director.playlist;
  SeedSceneRandom(11);
  BuildShotPlaylist(&list, *rig.follower, *rig.map);
  for (int round = 0; round < 300; ++round) {
    // Copied before the rebuild overwrites the list. With no creatures in the map all the entries
    // are track shots, so comparing the index alone is enough.
    ShotEntry last = list.entries[list.count - 1];
    BuildShotPlaylist(&list, *rig.follower, *rig.map);
    ASSERT_EQ(3, list.count);
    ASSERT_FALSE(list.entries[0].index == last.index) << round;
  }
}

TEST(ShotPlaylist, KeepsAtMostOneHundredEntries) {
  TrackFileBuilder tracks;
  for (int t = 0; t < 50; ++t) tracks.Track(StraightTrack(1));
  Rig rig(tracks);
  // 50 tracks and 80 watched creatures offer 130 shots, 30 more than the list takes.
  for (int c = 0; c < 80; ++c) rig.Creature(c, c % 50);
  BuildShotPlaylist(&rig.director.playlist, *rig.follower, *rig.map);
  EXPECT_EQ(100, rig.director.playlist.count);
}

TEST(CameraDirector, TrackShotRidesTheTrackAndLapEndsItInTheSameFrame) {
  Rig rig(TrackFileBuilder().Track(StraightTrack(1, 3.0f)));  // a playlist of one
  rig.Start();
  rig.director.Step(1.0f);
  EXPECT_NEAR(1.0f, rig.director.view.eye.x, 1e-4f);
  EXPECT_NEAR(1.0f, rig.director.savedDistance, 1e-5f);
  rig.director.Step(1.5f);
  EXPECT_EQ(0, rig.captures);
  // The steps add up to 2.5 before this one and 3.5 after it, on a track 3 long. The 0.5 of
  // overshoot is dropped: the restarted shot stands at exactly 0.
  rig.director.Step(1.0f);  // passes the end
  EXPECT_EQ(1, rig.captures);
  // The same (only) shot started again from the track's start, in this frame.
  EXPECT_EQ(1, rig.director.playlist.count);
  EXPECT_EQ(0, rig.director.playlist.position);
  EXPECT_FLOAT_EQ(0.0f, rig.director.view.eye.x);
  EXPECT_FLOAT_EQ(0.0f, rig.director.savedDistance);
  rig.director.Step(0.5f);
  EXPECT_NEAR(0.5f, rig.director.view.eye.x, 1e-4f);
}

TEST(CameraDirector, CameraKeepsItsOwnCursorBetweenOtherUsers) {
  Rig rig(TrackFileBuilder().Track(StraightTrack(2)).Track(StraightTrack(1, 5.0f)));
  rig.director.playlist.count = 1;
  rig.director.playlist.entries[0] = ShotEntry{0, TrackShot};
  rig.director.playlist.position = 0;
  rig.director.StartShot();
  rig.director.Step(4.0f);
  // A creature uses the follower in between.
  rig.follower->SelectTrack(1, 0);
  // This leaves the shared follower on track 1. The camera had reached 4.0, which is 1.0 into
  // segment 1 as segments are 3 long, so its next 0.5 must give 1.5 there and x = 4.5.
  rig.follower->AdvanceFollower(2.0f);
  rig.director.Step(0.5f);
  EXPECT_EQ(1, rig.director.savedSegment);
  EXPECT_NEAR(1.5f, rig.director.savedDistance, 1e-4f);
  EXPECT_NEAR(4.5f, rig.director.view.eye.x, 1e-3f);
}

TEST(CameraDirector, FixedCameraWatchesTheMovingPointFromTheKeyTargets) {
  TrackSpec fixed = StraightTrack(2, 3.0f);
  fixed.fixedCamera = 1;
  // A target on a key is where the fixed camera stands, while the track itself moves the point it
  // looks at. Key 3's target takes over on segment 1.
  fixed.keys[0].hasTarget = 1;
  fixed.keys[0].tx = 0.0f;
  fixed.keys[0].tz = -10.0f;
  fixed.keys[3].hasTarget = 1;
  fixed.keys[3].tx = 20.0f;
  fixed.keys[3].tz = 0.0f;
  Rig rig(TrackFileBuilder().Track(fixed));
  rig.Start();
  rig.director.Step(0.0f);
  // Standing at (0, 0, -10) and looking at the point near the origin: straight along +z.
  EXPECT_FLOAT_EQ(-10.0f, rig.director.view.eye.z);
  EXPECT_NEAR(0.0f, rig.director.watchedPoint.x, 1e-3f);
  EXPECT_NEAR(90.0f, rig.director.view.yaw, 0.01f);
  rig.director.Step(1.0f);
  rig.director.Step(3.0f);  // on segment 1 at x = 4: the eye jumps to (20, 0, 0)
  EXPECT_FLOAT_EQ(20.0f, rig.director.view.eye.x);
  EXPECT_NEAR(4.0f, rig.director.watchedPoint.x, 1e-3f);
  // Yaw counts from +x towards +z, so looking from x = 20 back to x = 4 along -x is 180 degrees.
  EXPECT_NEAR(180.0f, rig.director.view.yaw, 1e-3f);
}

TEST(CameraDirector, CreatureShotWatchesUntilTheCreatureStops) {
  TrackSpec path = StraightTrack(2);
  path.excluded = 1;
  path.keys[3].hasTarget = 1;
  path.keys[3].tx = 3.0f;
  path.keys[3].ty = 0.0f;
  path.keys[3].tz = -4.0f;
  Rig rig(TrackFileBuilder().Track(StraightTrack(1)).Track(path));
  MapEntry& fish = rig.Creature(0, 1, 1);
  rig.director.playlist.count = 2;
  // The index in an entry means a creature or a track depending on its kind, so these two zeros
  // name different things.
  rig.director.playlist.entries[0] = ShotEntry{0, CreatureShot};
  rig.director.playlist.entries[1] = ShotEntry{0, TrackShot};
  rig.director.playlist.position = 0;
  rig.director.StartShot();
  // Starting the shot also sets the creature off, from its own startSegment rather than from the
  // beginning of the track.
  EXPECT_TRUE(fish.moving);
  EXPECT_EQ(1, fish.currentSegment);
  EXPECT_TRUE(rig.follower->useTargets);
  fish.trackPosition = Vec3(6.0f, 0.0f, 0.0f);
  rig.director.Step(1.0f);
  EXPECT_FLOAT_EQ(-4.0f, rig.director.view.eye.z);
  // From the eye at (3, 0, -4) to the creature at (6, 0, 0) is 3 along x and 4 along z: atan(4/3),
  // about 53.13 degrees once divided by the radians in one degree.
  float expectedYaw = std::atan(4.0f / 3.0f) / 0.017453292f;
  EXPECT_NEAR(expectedYaw, rig.director.view.yaw, 1e-3f);
  EXPECT_EQ(0, rig.captures);
  // The director learns of the end from this flag alone, at its next Step.
  fish.moving = false;  // the map update ends its lap
  rig.director.Step(1.0f);
  EXPECT_EQ(1, rig.captures);
  EXPECT_EQ(1, rig.director.playlist.position);
}

TEST(CameraDirector, EmptyPlaylistLeavesTheCameraStill) {
  // Braces are needed here: with parentheses this line would declare a function named rig.
  Rig rig{TrackFileBuilder()};
  rig.Start();
  rig.director.view.eye = Vec3(1.0f, 2.0f, 3.0f);
  for (int i = 0; i < 10; ++i) rig.director.Step(1.0f);
  EXPECT_EQ(0, rig.captures);
  EXPECT_FLOAT_EQ(2.0f, rig.director.view.eye.y);
}

TEST(CameraDirector, RandomTrackFilesNeverHangOrGoNonFinite) {
  // The fixed seed gives the same files on each run, so a reported file and frame can be reached
  // again.
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
  for (int file = 0; file < 40; ++file) {
    TrackFileBuilder tracks;
    int count = 1 + static_cast<int>(random() % 5);
    for (int t = 0; t < count; ++t) {
      TrackSpec spec;
      int keys = static_cast<int>(random() % 12);
      for (int k = 0; k < keys; ++k) {
        KeySpec key{coordinate(random), coordinate(random), coordinate(random)};
        // Repeating a point gives stretches of no length, where a division by length would go
        // wrong. Speed, pause and part of the target are drawn afresh below, so only the place is
        // repeated.
        if (random() % 4 == 0) key = spec.keys.empty() ? key : spec.keys.back();  // repeated points
        // Speeds may be zero or negative, and so may the pauses; a Step that waited for progress
        // along such a track would never return.
        key.speed = (random() % 5 == 0) ? 0.0f : coordinate(random);
        key.pause = (random() % 3 == 0) ? coordinate(random) * 0.1f : 0.0f;
        key.hasTarget = static_cast<uint8_t>(random() % 3);
        key.tx = coordinate(random);
        spec.keys.push_back(key);
      }
      spec.fixedCamera = static_cast<uint8_t>(random() % 2);
      tracks.Track(spec);
    }
    Rig rig(tracks);
    SeedSceneRandom(static_cast<unsigned>(file));
    rig.Start();
    for (int frame = 0; frame < 400; ++frame) {
      rig.director.Step(static_cast<float>(random() % 300) * 0.01f);
      const CameraView& v = rig.director.view;
      ASSERT_TRUE(std::isfinite(v.eye.x) && std::isfinite(v.eye.y) && std::isfinite(v.eye.z) &&
                  std::isfinite(v.yaw) && std::isfinite(v.pitch))
          << "file " << file << " frame " << frame;
    }
  }
}

}  // namespace
