/*
 * Loads the scene through SceneRig from no pack, from a small pack holding only camera tracks and
 * from the build's own pack, then checks the log lines, slots, timers and particles that LoadScene
 * leaves. The order is fixed: a rig first sets up the device, pool and store, LoadScene fills
 * them, and only then do UpdateFrame and RenderFrame run. Settings made outside a rig, such as the
 * random seed, are undone by the test that made them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "scene/billboards.h"
#include "scene_rig.h"
#include "scene_test_pack.h"
#include "shell/saver_entry.h"
#include "track_file_builder.h"

namespace {

// Returns what run writes to the saver's log, captured through a temporary file that is deleted
// afterwards.
std::string LoggedLines(SceneRig& rig, const std::function<void()>& run) {
  std::string path = ::testing::TempDir() + "scene_loader_log.txt";
  rig.saver->log.enabled = true;
  rig.saver->log.Open(path.c_str());
  run();
  // Closed before reading, so that everything written has reached the file. Binary mode below
  // keeps the "\r\n" pairs that the expected text contains.
  rig.saver->log.Close();
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

TEST(SceneLoader, EmptyPackStillCompletesEveryStep) {
  SceneRig rig;  // no pack 453 at all
  // Starts at a value other than success, so the check fails if the load never runs.
  int result = -1;
  std::string log = LoggedLines(rig, [&] { result = rig.saver->LoadScene(rig.device); });
  EXPECT_EQ(0, result);
  EXPECT_NE(
      std::string::npos,
      log.find(
          "\r\nSun Loaded.\r\nSkyBox Loaded.\r\nVShader Loaded.\r\nTextures was Loaded.\r\n\r\n"))
      << log;
  CNatureSaver& s = *rig.saver;
  EXPECT_EQ(0, s.follower.trackCount);
  EXPECT_EQ(0, s.director.playlist.count);
  EXPECT_FLOAT_EQ(0.0f, s.fadePauseTimer.timer);
  EXPECT_FLOAT_EQ(2.0f, s.fadePauseTimer.period);
  EXPECT_FALSE(s.shotFade.direction);
  EXPECT_FLOAT_EQ(30.0f, s.shotFade.speed);
  EXPECT_FLOAT_EQ(0.0f, s.shotFade.alpha);
  EXPECT_TRUE(s.shotFade.enabled);
  EXPECT_EQ(1, s.map.creatureMotion);
  EXPECT_EQ(&s.follower, s.map.follower);
  EXPECT_FLOAT_EQ(45.0f, s.sun.azimuth);
  EXPECT_FLOAT_EQ(29.0f, s.sun.elevation);
  EXPECT_FLOAT_EQ(100.0f, s.sun.distance);
  // The tree slots get their buffers without textures, each of its kind's billboards' size.
  for (int k = 0; k < kTreeKinds; ++k) {
    const TreeSlot& slot = s.billboards.treeSlots[k];
    // The index is used on the pool's array next, so a negative one has to stop the test here.
    // Each billboard vertex takes 44 bytes.
    ASSERT_GE(slot.buffer, 0) << k;
    EXPECT_EQ(s.billboards.TreeSlotVertices(k) * 44u,
              s.bufferPool.vertexBuffers[slot.buffer].byteSize);
    EXPECT_EQ(-1, slot.texture.index);
  }
  // The first frames neither hang nor blend anything.
  for (int frame = 0; frame < 5; ++frame) {
    // Five frames of 16 make 80, or 0.8 time units, which stays below the first fade period of
    // 2.0.
    EXPECT_EQ(0, s.UpdateFrame(rig.device, 16.0f));
    EXPECT_EQ(0, s.RenderFrame(rig.device));
  }
  EXPECT_FLOAT_EQ(0.0f, s.shotFade.alpha);
}

TEST(SceneLoader, SprayParticlesFollowTheSeed) {
  auto firstParticle = [](unsigned seed) {
    // Fixed before the rig exists, so nothing built or loaded in it can draw from another
    // sequence. It is cleared straight after the load to leave later tests unaffected.
    SetFixedRandomSeed(seed);
    SceneRig rig;
    rig.saver->LoadScene(rig.device);
    ClearFixedRandomSeed();
    int active = 0;
    for (const SprayParticle& p : rig.saver->spray.particles) active += p.active ? 1 : 0;
    EXPECT_EQ(200, active);
    const SprayParticle& p = rig.saver->spray.particles[0];
    EXPECT_FLOAT_EQ(33.0f, p.position.x);
    EXPECT_FLOAT_EQ(28.0f, p.position.y);
    // Of the fields checked here only z varies, between -7 and -2, so it is the value returned to
    // compare seeds.
    EXPECT_GE(p.position.z, -7.0f);
    EXPECT_LE(p.position.z, -2.0f);
    EXPECT_FLOAT_EQ(0.55f, p.motion[0]);
    EXPECT_FLOAT_EQ(33.0f, p.lifetime);
    EXPECT_FLOAT_EQ(1.5f, p.startSize);
    return p.position.z;
  };
  // Compared exactly: the same seed must repeat the same draws, not merely similar ones.
  EXPECT_EQ(firstParticle(3), firstParticle(3));
  EXPECT_NE(firstParticle(3), firstParticle(4));
}

TEST(SceneLoader, TracksFromThePackGiveTheFirstShot) {
  TrackSpec ride = StraightTrack(2, 3.0f);
  TrackSpec excluded = StraightTrack(1);
  excluded.excluded = 1;
  // The excluded track comes first in the file, so the rideable one has index 1. Both count as
  // loaded, but the playlist gets just one entry: its position is 0 while the track it names is 1.
  std::vector<uint8_t> tracks = TrackFileBuilder().Track(excluded).Track(ride).Build();
  SceneRig rig(ScenePackBuilder().File("Data\\Cam_Tracks.evd", tracks).Build());
  rig.saver->LoadScene(rig.device);
  CNatureSaver& s = *rig.saver;
  ASSERT_EQ(2, s.follower.trackCount);
  ASSERT_EQ(1, s.director.playlist.count);
  EXPECT_EQ(1, s.director.playlist.entries[0].index);
  EXPECT_EQ(0, s.director.playlist.position);
  EXPECT_EQ(1, s.follower.currentTrack);
  // The camera rides the track from its start.
  s.UpdateFrame(rig.device, 100.0f);
  EXPECT_NEAR(1.0f, s.director.view.eye.x, 1e-3f);
}

// Two savers alive at once, as a test or a tool may hold them: each loads into its own pool and
// store on its own device, and neither load sees or changes the other's slots.
TEST(SceneLoader, EachSaverLoadsIntoItsOwnPoolAndStore) {
  const std::vector<uint8_t> pack = EmbeddedPack(453);
  if (pack.empty()) GTEST_SKIP() << "the build holds no generated scene pack";
  SceneRig first(pack);
  ASSERT_EQ(0, first.saver->LoadScene(first.device));
  const CNatureSaver& a = *first.saver;
  // These counts are copies, while a refers to the live saver, so comparing the two after the
  // second load reveals any change.
  const int textures = a.textureStore.count;
  const int vertexBuffers = a.bufferPool.vertexBufferCount;
  const int indexBuffers = a.bufferPool.indexBufferCount;
  // With empty counts the comparisons below would hold trivially.
  ASSERT_GT(textures, 0);
  ASSERT_GT(vertexBuffers, 0);

  SceneRig second(pack);
  const CNatureSaver& b = *second.saver;
  // Checked before the second load: a shared store or pool would already show the first saver's
  // slots.
  EXPECT_EQ(0, b.textureStore.count);
  EXPECT_EQ(0, b.bufferPool.vertexBufferCount);
  ASSERT_EQ(0, second.saver->LoadScene(second.device));
  // The same valley in the same slots, the first saver's left as they were.
  EXPECT_EQ(textures, b.textureStore.count);
  EXPECT_EQ(vertexBuffers, b.bufferPool.vertexBufferCount);
  EXPECT_EQ(indexBuffers, b.bufferPool.indexBufferCount);
  EXPECT_EQ(a.skyBox.vertexBuffer, b.skyBox.vertexBuffer);
  EXPECT_EQ(a.sun.textures[0].index, b.sun.textures[0].index);
  EXPECT_EQ(textures, a.textureStore.count);
  EXPECT_EQ(vertexBuffers, a.bufferPool.vertexBufferCount);
  // Each store and pool works on its own saver's device, never on the other's.
  EXPECT_EQ(first.device, a.textureStore.device);
  EXPECT_EQ(first.device, a.bufferPool.device);
  EXPECT_EQ(second.device, b.textureStore.device);
  EXPECT_EQ(second.device, b.bufferPool.device);
  for (int i = 0; i < textures; ++i) {
    // Equal slot numbers must still mean different textures. Two null pointers would compare
    // equal, so a slot left empty in both stores fails too.
    ASSERT_NE(a.textureStore.slots[i].texture, b.textureStore.slots[i].texture) << i;
  }
}

}  // namespace
