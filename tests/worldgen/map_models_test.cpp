// The generated models, animations and map, read by the program's own loaders.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "scene/elements/scene_map.h"
#include "scene/track_follower.h"
#include "scene/elements/terrain.h"
#include "scene_device_fixture.h"

namespace {

class GeneratedMapTest : public SceneDeviceTest {
 protected:
  void SetUp() override {
    SceneDeviceTest::SetUp();
    InitTextureStore(d3d_, device_, D3DFMT_X8R8G8B8, nullptr);
    std::vector<std::uint8_t> file = worldtest::Pack(453).Extract("Data/Map.emp");
    ASSERT_FALSE(file.empty());
    map = std::make_unique<SceneMap>();
    map->LoadMap("Data/Map.emp", file.data(), static_cast<std::uint32_t>(file.size()));
  }
  std::unique_ptr<SceneMap> map;
};

TEST_F(GeneratedMapTest, EveryModelLoadsWithItsTexturesAndAnimation) {
  ASSERT_GT(map->modelCount, 0);
  ASSERT_LE(map->modelCount, kMaxMapModels);
  int animated = 0;
  for (int i = 0; i < map->modelCount; ++i) {
    const CMeshModel& model = map->models[i].model;
    EXPECT_GT(model.meshCount, 0) << map->models[i].modelPath;
    for (const ModelMaterial& m : model.materials) EXPECT_GE(m.primary.index, 0) << m.primary.name;
    for (const ModelMesh& mesh : model.meshes) EXPECT_FALSE(mesh.unique.empty()) << mesh.name;
    EXPECT_GT(model.boxMax.y - model.boxMin.y, 0.0f) << map->models[i].modelPath;
    if (model.animationLoaded) {
      ++animated;
      EXPECT_GT(model.boneCount, 0);
      EXPECT_GT(map->models[i].alphaRef, 50);  // creatures' cut-outs use a higher reference
    }
  }
  EXPECT_GE(animated, 3);  // two butterflies and the fish
}

TEST_F(GeneratedMapTest, CreaturesFollowShotFreeTracksAndMayBeWatched) {
  TrackFollower follower;
  std::vector<std::uint8_t> tracks = worldtest::Pack(453).Extract("Data/Cam_Tracks.evd");
  follower.LoadTracks("Data/Cam_Tracks.evd", tracks.data(), static_cast<std::uint32_t>(tracks.size()));
  int watched = 0;
  std::set<int> creatureModels;
  for (int i = 0; i < map->entryCount; ++i) {
    const MapEntry& e = map->entries[i];
    ASSERT_GE(e.model, 0);
    ASSERT_LT(e.model, map->modelCount);
    if (e.track == -1) continue;
    ASSERT_LT(e.track, follower.trackCount);
    EXPECT_TRUE(follower.tracks[e.track].excludedFromShots);
    EXPECT_TRUE(follower.IsTrackTravellable(e.track));
    EXPECT_TRUE(map->models[e.model].model.animationLoaded);
    watched += e.watchFlag != 0;
    creatureModels.insert(e.model);
  }
  EXPECT_GE(watched, 3);
  EXPECT_GE(creatureModels.size(), 3u);
}

TEST_F(GeneratedMapTest, PosesStayFiniteThroughAWholeCycle) {
  for (int i = 0; i < map->modelCount; ++i) {
    CMeshModel& model = map->models[i].model;
    if (!model.animationLoaded) continue;
    for (float t = 0; t <= model.animationLength; t += model.animationLength / 7) {
      model.animationTime = t;
      model.AnimateModel(0.0f);
      for (const ModelMesh& mesh : model.meshes)
        for (const SceneVertex2& v : mesh.unique) {
          ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z));
          ASSERT_LT(std::fabs(v.position.x) + std::fabs(v.position.y) + std::fabs(v.position.z), 10.0f);
        }
    }
  }
}

TEST_F(GeneratedMapTest, StaticModelsStandOnDryGround) {
  Terrain terrain;
  LoadGeneratedTerrain(terrain);
  int statics = 0;
  for (int i = 0; i < map->entryCount; ++i) {
    const MapEntry& e = map->entries[i];
    if (e.track != -1) continue;
    ++statics;
    CMeshModel& model = map->models[e.model].model;
    const float s = model.ScaleModelToHeight(e.height);
    // The model's foot is its model-space origin; the entry puts its box centre at `position`.
    const float footY = e.position.y + (0.0f - (model.boxMin.y + model.boxMax.y) * 0.5f) * s;
    double ground = 0;
    // The foot's x and z differ from the box centre by at most the box; the ground nearby is
    // what it stands on.
    ASSERT_TRUE(MeshHeight(terrain, e.position.x, e.position.z, ground));
    EXPECT_NEAR(ground, footY, 0.35 * e.height + 0.6) << "entry " << i;
    EXPECT_GT(ground, 0.15) << "entry " << i << " stands in the water";
  }
  EXPECT_GE(statics, 20);
}

// The trees' trunks in model units (a tree is 10 tall, its foot at y = 0): wide at the foot,
// sunk into the ground, and textured with the bark's collar (v from 0.75 down to 1, the rows
// darkened by the ground) only where they meet the ground.
TEST_F(GeneratedMapTest, TreeTrunksFlareIntoTheGroundOverTheBarksCollar) {
  int trees = 0;
  for (int i = 0; i < map->modelCount; ++i) {
    const std::string path = map->models[i].modelPath;
    if (path.find("TREE") == std::string::npos) continue;
    ++trees;
    SCOPED_TRACE(path);
    const ModelMesh& trunk = map->models[i].model.meshes.at(0);
    ASSERT_STREQ(trunk.name, "trunk");
    auto widest = [&](float lo, float hi) {
      double cx = 0, cz = 0, n = 0, r = 0;
      for (const SceneVertex2& v : trunk.unique)
        if (v.position.y >= lo && v.position.y <= hi) cx += v.position.x, cz += v.position.z, ++n;
      for (const SceneVertex2& v : trunk.unique)
        if (v.position.y >= lo && v.position.y <= hi) r = std::max(r, std::hypot(v.position.x - cx / n, v.position.z - cz / n));
      return n > 0 ? r : 0.0;
    };
    const double foot = widest(-0.05f, 0.15f), stem = widest(1.8f, 3.5f);
    ASSERT_GT(stem, 0.0);
    EXPECT_GT(foot, 1.6 * stem) << "foot " << foot << " stem " << stem;
    float lowest = 0;
    for (const SceneVertex2& v : trunk.unique) {
      lowest = std::min(lowest, v.position.y);
      if (v.position.y < 0.2f) EXPECT_GE(v.v0, 0.75f) << "at y " << v.position.y;
      if (v.position.y > 2.0f) EXPECT_LE(v.v0, 0.75f) << "at y " << v.position.y;
    }
    EXPECT_LT(lowest, -0.3f) << "the trunk must reach into the ground on a slope";
  }
  EXPECT_GE(trees, 2);
}

}  // namespace
