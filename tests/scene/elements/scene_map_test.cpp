/*
 * Checks how SceneMap loads a map of models and placed entries, advances them and draws them.
 * SetUp puts one box model with an animation into a pack and loads one straight track; Load then
 * writes a map file from EntrySpec values and connects the map to the track follower. Tests change
 * time through UpdateMap and observe DrawMap by counting draws or reading recorded render states.
 * The view matrix is identity, so an entry's z is also its depth.
 */
#include "scene/elements/scene_map.h"

#include <algorithm>
#include <cstring>

#include "scene/device_matrix.h"
#include "scene/elements/model_file_builder.h"
#include "scene/scene_context.h"
#include "scene/scene_frame_state.h"
#include "scene/track_file_builder.h"
#include "scene/track_follower.h"

namespace {

// The defaults describe a plain entry: a negative fogStart means no fog of its own, a negative
// viewDistance means no limit, and track -1 means it stays where it is placed. A test sets only
// the fields it is about.
struct EntrySpec {
  Vec3 position{0, 0, 10};
  float height = 2.0f;
  float fogStart = -1, fogEnd = 0, viewDistance = -1, animationTime = 0;
  int keepHeight = 0;
  float animationSpeed = 1.0f;
  Vec3 trackOffset{0, 0, 0};
  int track = -1, startSegment = 0, watch = 0, model = 0;
};

FileImage MapFile(const std::vector<std::pair<std::string, std::string>>& models,
                  const std::vector<EntrySpec>& entries) {
  FileImage f;
  f.I32(static_cast<std::int32_t>(models.size()));
  for (const auto& [model, animation] : models) f.Str(model).Str(animation).I32(50);
  f.I32(static_cast<std::int32_t>(entries.size()));
  for (const EntrySpec& e : entries) {
    f.F32(e.position.x).F32(e.position.y).F32(e.position.z).F32(e.height);
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so this writes an identity
    // rotation.
    for (int i = 0; i < 16; ++i) f.F32(i % 5 == 0 ? 1.0f : 0.0f);
    f.F32(e.fogStart).F32(e.fogEnd).F32(e.viewDistance).F32(e.animationTime).F32(0);
    f.I32(e.keepHeight)
        .F32(e.animationSpeed)
        .F32(e.trackOffset.x)
        .F32(e.trackOffset.y)
        .F32(e.trackOffset.z);
    f.I32(e.track).I32(e.startSegment).I32(e.watch).I32(0).I32(e.model);
  }
  return f;
}

class SceneMapTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    std::copy(kOpenViewFrustum, kOpenViewFrustum + 6, scene.viewFrustum);
    TestMesh box = BoxMesh();
    // The model file has no materials, so the default index 0 would be out of range and the load
    // would fail.
    box.material = -1;
    box.positionLinks.assign(8, {{0, 1.0f, {0, 0, 0}}});
    // Each corner hangs on bone 0 with full weight and its own position as the link vector. The
    // bone's keys neither move nor turn it, so the posed box keeps its original shape.
    for (int i = 0; i < 8; ++i) box.positionLinks[i][0].vector = box.positions[i];
    FileImage model = ModelFile({}, {"body"}, {box});
    // Two equal keys give a clock of length 466 without visible motion. A single key would not do,
    // as the animation loader refuses it.
    std::vector<TestKey> keys = {{0, {0, 0, 0}, {0, 0, 0, 1}}, {466, {0, 0, 0}, {0, 0, 0, 1}}};
    FileImage animation = AnimationFile(466, 466, 1, keys);
    UsePack(ScenePackBuilder()
                .File("Models\\box.EMD", model.bytes)
                .File("Models\\box.ESA", animation.bytes));
    // One straight track of one segment, 3 units long, travelled at 1 unit per time unit.
    TrackSpec track;
    for (int k = 0; k < 4; ++k) track.keys.push_back({static_cast<float>(k), 0, 0});
    auto tracks = TrackFileBuilder().Track(track).Build();
    follower.LoadTracks("Data/Cam_Tracks.evd", tracks.data(),
                        static_cast<std::uint32_t>(tracks.size()));
    SetDeviceTransform(device_, D3DTS_VIEW, Mat4Identity());
  }

  void Load(const std::vector<EntrySpec>& entries) {
    FileImage file = MapFile({{"box.EMD", "box.ESA"}}, entries);
    map.LoadMap(buffers_, textures_, "Data/Map.emp", file.data(), file.size());
    map.follower = &follower;
    map.creatureMotion = 1;
  }
  size_t DrawsOf(const std::function<void()>& action) {
    // Earlier draws are dropped first, so the count belongs to the action alone.
    device_->ClearDraws();
    action();
    return device_->Draws().size();
  }

  // Declared before the map because members are destroyed in reverse order, so the follower
  // outlives the map that points to it.
  TrackFollower follower;
  SceneMap map;
  SceneContext scene{buffers_, textures_};
};

TEST_F(SceneMapTest, TheSceneFrustumCullsTheMapButNotTheWarmUpDraw) {
  // The box entry stands at the origin; one plane of the scene's frustum decides.
  Load({EntrySpec{}});
  const struct {
    const char* what;
    Vec4 plane;
    size_t mapDraws;
  } cases[] = {
      {"open", {0, 0, 0, 1}, 1},
      {"everything outside", {0, 0, 0, -1}, 0},
      {"only x > 100 inside", {1, 0, 0, -100}, 0},
      {"only x > -100 inside", {1, 0, 0, 100}, 1},
  };
  for (const auto& c : cases) {
    std::copy(kOpenViewFrustum, kOpenViewFrustum + 6, scene.viewFrustum);
    // Just one plane is replaced and the other five stay open. A point is inside when a*x + b*y +
    // c*z + d is not negative: at x = 0, a d of -100 puts the box outside and 100 puts it inside.
    scene.viewFrustum[4] = c.plane;
    EXPECT_EQ(c.mapDraws, DrawsOf([&] { map.DrawMap(device_, scene); })) << c.what;
    EXPECT_EQ(1u, DrawsOf([&] { map.DrawEveryModel(device_, scene); })) << c.what;
  }
}

TEST_F(SceneMapTest, LoadsModelsWithTheirAnimationAndEntries) {
  Load({EntrySpec{}, EntrySpec{}});
  ASSERT_EQ(1, map.modelCount);
  EXPECT_STREQ("Models\\box.EMD", map.models[0].modelPath);
  EXPECT_EQ(1, map.models[0].model.meshCount);
  EXPECT_TRUE(map.models[0].model.animationLoaded);
  EXPECT_EQ(50, map.models[0].alphaRef);
  EXPECT_EQ(2, map.entryCount);
  // The last element of the matrix is 1 only if all 16 floats were read in step with the fields
  // before them.
  EXPECT_EQ(1.0f, map.entries[0].rotation.m[3][3]);
}

TEST_F(SceneMapTest, WatchedCreatureIsDrawnOnlyWhileItsShotLasts) {
  EntrySpec fly;
  fly.track = 0;
  fly.watch = 1;
  Load({fly});
  EXPECT_EQ(0u, DrawsOf([&] { map.DrawMap(device_, scene); }));
  map.entries[0].moving = true;
  EXPECT_EQ(1u, DrawsOf([&] { map.DrawMap(device_, scene); }));
  map.UpdateMap(1.0f);
  EXPECT_TRUE(map.entries[0].moving);
  // The track is 3 units long at 1 unit per time unit. The first update reaches 1, and this one
  // would reach 6.
  map.UpdateMap(5.0f);  // past the end of the track: the lap ends the shot
  EXPECT_FALSE(map.entries[0].moving);
  EXPECT_EQ(0u, DrawsOf([&] { map.DrawMap(device_, scene); }));
}

TEST_F(SceneMapTest, FogFollowsTheEntryDepth) {
  EntrySpec near;
  near.position = {0, 0, 75};
  near.fogStart = 0;
  near.fogEnd = 0;
  EntrySpec plain;
  Load({near});
  const auto mark = Log().Mark();
  map.DrawMap(device_, scene);
  TraceLog calls;
  for (const TraceCall& c : Log().Since(mark)) calls.Record(c);
  std::vector<std::pair<DWORD, DWORD>> fog;
  for (const auto& st : calls.RenderStates())
    if (st.first == D3DRS_FOGSTART || st.first == D3DRS_FOGEND || st.first == D3DRS_FOGCOLOR)
      fog.push_back(st);
  // Direct3D takes fog distances as the bit pattern of a float in a DWORD. A cast would convert
  // 75.0f to the integer 75, so the bytes are copied instead.
  auto bits = [](float f) {
    DWORD b;
    std::memcpy(&b, &f, 4);
    return b;
  };
  // The first three writes belong to the entry, with the fog end at its depth of 75. The next
  // three set the same states again, so its fog does not carry over to later draws. Comparing
  // whole lists also catches extra writes and a changed order.
  const std::vector<std::pair<DWORD, DWORD>> expected = {
      {D3DRS_FOGSTART, bits(-27.5f)}, {D3DRS_FOGEND, bits(75.0f)},  {D3DRS_FOGCOLOR, 0xFF0C699B},
      {D3DRS_FOGSTART, bits(20.0f)},  {D3DRS_FOGEND, bits(150.0f)}, {D3DRS_FOGCOLOR, 0xFF0F88C8}};
  EXPECT_EQ(expected, fog);

  SceneMap other;
  FileImage file = MapFile({{"box.EMD", "box.ESA"}}, {plain});
  other.LoadMap(buffers_, textures_, "Data/Map.emp", file.data(), file.size());
  const auto mark2 = Log().Mark();
  other.DrawMap(device_, scene);
  for (const TraceCall& c : Log().Since(mark2))
    if (c.name == "SetRenderState") {
      EXPECT_NE(static_cast<DWORD>(D3DRS_FOGCOLOR), c.Arg(0));
    }
}

TEST_F(SceneMapTest, AnimationClockWrapsAndFollowsItsSpeed) {
  EntrySpec slow, fast;
  slow.animationTime = 460.0f;
  fast.animationTime = 100.0f;
  fast.animationSpeed = 2.0f;
  Load({slow, fast});
  map.UpdateMap(0.1f);                                     // 10 ms of scene time
  // 0.1 of scene time advances the clock by 10 at speed 1, so 460 becomes 470 and 470 - 466 = 4.
  // At speed 2 the step is 20.
  EXPECT_NEAR(4.0f, map.entries[0].animationTime, 1e-3f);  // 470 wraps to 4
  EXPECT_NEAR(120.0f, map.entries[1].animationTime, 1e-3f);
  map.entries[0].animationTime = 456.0f;
  map.UpdateMap(0.1f);
  // The clock wraps only when it passes the length, so 456 + 10 = 466 is not folded to 0.
  EXPECT_NEAR(466.0f, map.entries[0].animationTime, 1e-3f);  // exactly the length stays
}

TEST_F(SceneMapTest, CreatureKeepsItsHeightAndFollowsItsTrack) {
  EntrySpec fish;
  fish.track = 0;
  fish.keepHeight = 1;
  fish.position = {0, 3.0f, 0};
  fish.trackOffset = {0, 0, -10};
  Load({fish});
  map.entries[0].moving = true;
  follower.SelectTrack(0, 0);
  map.UpdateMap(1.0f);
  map.DrawMap(device_, scene);
  const Mat4& w = map.models[0].model.world;
  // The box centre lands at the track position minus the offset, at the entry's own height.
  EXPECT_NEAR(3.0f, w.m[3][1] + 0.5f * w.m[1][1] + 0.5f * w.m[0][1] + 0.5f * w.m[2][1], 1e-3f);
  // trackPosition holds the point on the track before the offset is applied. The track runs at z =
  // 0, and 0 - (-10) = 10.
  EXPECT_NEAR(10.0f, map.entries[0].trackPosition.z - fish.trackOffset.z, 1e-3f);
  EXPECT_GT(map.entries[0].trackPosition.x, 0.0f);
}

TEST_F(SceneMapTest, ViewDistanceLimitsTheDraw) {
  EntrySpec at, beyond, unlimited;
  at.position = {0, 0, 100.0f};
  at.viewDistance = 100.0f;
  beyond.position = {0, 0, 100.5f};
  beyond.viewDistance = 100.0f;
  unlimited.position = {0, 0, 5000.0f};
  Load({at, beyond, unlimited});
  // The limit is inclusive, so depth 100 is drawn and 100.5 is not. The third entry has no limit
  // and is drawn even at 5000.
  EXPECT_EQ(2u, DrawsOf([&] { map.DrawMap(device_, scene); }));
}

TEST_F(SceneMapTest, EntryOfAMissingModelDrawsNothing) {
  EntrySpec stray;
  // The map has only model 0. The entry still loads, and the draw has to skip it without reading
  // past the model list.
  stray.model = 7;
  Load({stray});
  EXPECT_EQ(0u, DrawsOf([&] { map.DrawMap(device_, scene); }));
}

}  // namespace
