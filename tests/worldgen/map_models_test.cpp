// The generated models, animations and map, read by the program's own loaders.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "platform/d3dx8/decoded_image.h"
#include "scene/elements/scene_map.h"
#include "scene/elements/terrain.h"
#include "scene/track_follower.h"
#include "scene_device_fixture.h"

namespace {

class GeneratedMapTest : public SceneDeviceTest {
 protected:
  void SetUp() override {
    SceneDeviceTest::SetUp();
    textures_.InitTextureStore(d3d_, device_, D3DFMT_X8R8G8B8, nullptr);
    std::vector<std::uint8_t> file = worldtest::Pack(453).Extract("Data/Map.emp");
    ASSERT_FALSE(file.empty());
    map = std::make_unique<SceneMap>();
    map->LoadMap(buffers_, textures_, "Data/Map.emp", file.data(),
                 static_cast<std::uint32_t>(file.size()));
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
  follower.LoadTracks("Data/Cam_Tracks.evd", tracks.data(),
                      static_cast<std::uint32_t>(tracks.size()));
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
      model.AnimateModel(buffers_, 0.0f);
      for (const ModelMesh& mesh : model.meshes)
        for (const SceneVertex2& v : mesh.unique) {
          ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                      std::isfinite(v.position.z));
          ASSERT_LT(std::fabs(v.position.x) + std::fabs(v.position.y) + std::fabs(v.position.z),
                    10.0f);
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
        if (v.position.y >= lo && v.position.y <= hi)
          r = std::max(r, std::hypot(v.position.x - cx / n, v.position.z - cz / n));
      return n > 0 ? r : 0.0;
    };
    const double foot = widest(-0.05f, 0.15f), stem = widest(1.8f, 3.5f);
    ASSERT_GT(stem, 0.0);
    EXPECT_GT(foot, 1.6 * stem) << "foot " << foot << " stem " << stem;
    float lowest = 0;
    for (const SceneVertex2& v : trunk.unique) {
      lowest = std::min(lowest, v.position.y);
      if (v.position.y < 0.2f) {
        EXPECT_GE(v.v0, 0.75f) << "at y " << v.position.y;
      }
      if (v.position.y > 2.0f) {
        EXPECT_LE(v.v0, 0.75f) << "at y " << v.position.y;
      }
    }
    EXPECT_LT(lowest, -0.3f) << "the trunk must reach into the ground on a slope";
  }
  EXPECT_GE(trees, 2);
}

// The butterflies' bodies are drawn from the wing texture's strip: every body vertex must land
// on an opaque texel, or the body vanishes; the body is long and slender, its antennae reach
// ahead of the head, and the animation beats both wings together while the body stays put.
TEST_F(GeneratedMapTest, ButterfliesHaveASlenderOpaqueBodyAndBeatBothWingsTogether) {
  int butterflies = 0;
  for (int i = 0; i < map->modelCount; ++i) {
    const std::string path = map->models[i].modelPath;
    if (path.find("butterfly") == std::string::npos) continue;
    ++butterflies;
    SCOPED_TRACE(path);
    CMeshModel& model = map->models[i].model;
    ASSERT_TRUE(model.animationLoaded);
    const ModelMesh* body = nullptr;
    const ModelMesh* wings = nullptr;
    for (const ModelMesh& mesh : model.meshes) {
      if (std::strcmp(mesh.name, "body") == 0) body = &mesh;
      if (std::strcmp(mesh.name, "wings") == 0) wings = &mesh;
    }
    ASSERT_NE(body, nullptr);
    ASSERT_NE(wings, nullptr);
    DecodedImage texture;
    const std::string file = path.substr(path.find("butterfly"), std::string("butterflyN").size());
    std::vector<std::uint8_t> bytes = worldtest::Pack(453).Extract("Texture/" + file + ".tga");
    ASSERT_FALSE(bytes.empty()) << file;
    ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), texture));
    float lo = 1e9f, hi = -1e9f, wide = 0, wingSpan = 0;
    for (const SceneVertex2& v : body->unique) {
      const int x = std::clamp(static_cast<int>(v.u0 * texture.width), 0,
                               static_cast<int>(texture.width) - 1);
      const int y = std::clamp(static_cast<int>(v.v0 * texture.height), 0,
                               static_cast<int>(texture.height) - 1);
      ASSERT_GE(texture.rgba[(static_cast<std::size_t>(y) * texture.width + x) * 4 + 3], 250)
          << "body uv " << v.u0 << ", " << v.v0;
      lo = std::min(lo, v.position.x), hi = std::max(hi, v.position.x);
    }
    for (const SceneVertex2& v : body->unique)
      if (v.position.x < hi - 0.3f)
        wide = std::max(wide, std::fabs(v.position.z));  // behind the antennae
    for (const SceneVertex2& v : wings->unique)
      wingSpan = std::max(wingSpan, std::fabs(v.position.z));
    EXPECT_GT(hi - lo, 0.8f * wingSpan)
        << "the body with its antennae should span most of a wing's length";
    EXPECT_LT(2 * wide, 0.2f * (hi - lo)) << "the body should be slender";
    // Through one cycle: the wing tips (the wing vertices farthest out) on both sides.
    float tipLow = 1e9f, tipHigh = -1e9f, bodyLow = 1e9f, bodyHigh = -1e9f;
    for (int k = 0; k <= 40; ++k) {
      model.animationTime = model.animationLength * k / 40.0f;
      model.AnimateModel(buffers_, 0.0f);
      float left = -1e9f, right = -1e9f;
      for (const SceneVertex2& v : wings->unique) {
        if (std::fabs(v.position.z) < 0.05f) continue;  // the roots, on the body's axis
        float& side = v.position.z > 0 ? left : right;
        side = std::max(side, v.position.y);
      }
      EXPECT_NEAR(left, right, 1e-3f) << "the wings beat out of step at " << model.animationTime;
      tipLow = std::min(tipLow, left), tipHigh = std::max(tipHigh, left);
      float centre = 0;
      for (const SceneVertex2& v : body->unique) centre += v.position.y;
      centre /= static_cast<float>(body->unique.size());
      bodyLow = std::min(bodyLow, centre), bodyHigh = std::max(bodyHigh, centre);
    }
    EXPECT_GT(tipHigh - tipLow, 0.8f * wingSpan) << "the wings hardly move";
    EXPECT_LT(bodyHigh - bodyLow, 0.15f * wingSpan);
  }
  EXPECT_GE(butterflies, 2);
}

// The fish swims under the water, never breaking the surface at rest, and above the river bed
// along its whole path, at the length the shot is framed for.
TEST_F(GeneratedMapTest, FishSwimsUnderTheSurfaceAndAboveTheBed) {
  TrackFollower follower;
  std::vector<std::uint8_t> tracks = worldtest::Pack(453).Extract("Data/Cam_Tracks.evd");
  follower.LoadTracks("Data/Cam_Tracks.evd", tracks.data(),
                      static_cast<std::uint32_t>(tracks.size()));
  Terrain terrain;
  LoadGeneratedTerrain(terrain);
  int fish = 0;
  for (int i = 0; i < map->entryCount; ++i) {
    const MapEntry& e = map->entries[i];
    if (std::string(map->models[e.model].modelPath).find("fish") == std::string::npos) continue;
    ++fish;
    ASSERT_GE(e.track, 0);
    CMeshModel& model = map->models[e.model].model;
    const float s = model.ScaleModelToHeight(e.height);
    EXPECT_NEAR((model.boxMax.x - model.boxMin.x) * s, 2.0f, 0.05f);
    const float above =
        (model.boxMax.y - model.boxMin.y) * 0.5f * s;  // the entry centres the box on the path
    const CameraTrack& track = follower.tracks[e.track];
    for (int seg = 0; seg < track.segmentCount; ++seg)
      for (int j = 0; j <= 20; ++j) {
        const Vec3 p = TrackSegmentPoint(track, seg, j / 20.0f);
        EXPECT_LT(p.y + above, -0.08f)
            << "the fish's top breaks the surface at " << p.x << ", " << p.z;
        double ground = 0;
        ASSERT_TRUE(MeshHeight(terrain, p.x, p.z, ground));
        // The body's middle stays well above the bed (a belly fin may brush it at the shallowest).
        EXPECT_GT(p.y - ground, 0.2) << "the fish swims in the bed at " << p.x << ", " << p.z;
      }
  }
  EXPECT_EQ(fish, 1);
}

}  // namespace
