// The generated shots as the program plays them: the map's creatures and the camera director run
// over the generated tracks for half an hour of saver time per seed, and every frame's camera is
// held against the generated map's models, billboards, ground and water.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "scene/billboards.h"
#include "scene/camera_director.h"
#include "scene/elements/scene_map.h"
#include "scene/elements/terrain.h"
#include "scene/scene_random.h"
#include "scene/shot_playlist.h"
#include "scene/track_follower.h"
#include "scene_device_fixture.h"

namespace {

constexpr float kStepUnits = 0.33f;  // a 33 ms frame in the scene's time units
constexpr double kDegrees = 3.14159265358979 / 180;
constexpr double kModelClearance = 1.0;
constexpr double kEyeHeightMin = 1.2, kEyeHeightMax = 3.0;
// The middle of the fall's curtain: the spray leaves the lip at (33, 28) and drops toward -x into
// the pool, across z -7 to -2.
const Vec3 kFalls(30.0f, 14.0f, -4.5f);
// A shot looks at something when it lies this near the middle of the view.
constexpr double kSubjectDegrees = 20.0;

struct PlayedShot {
  int kind = TrackShot;
  int track = -1;
  bool watching = false;  // the eye stands at key targets: a fixed-camera or a creature shot
  double seconds = 0;
  std::vector<double> spotSeconds;  // how long the eye stood at each spot, in order
  double modelClearance = 1e9;      // least over the shot's frames
  double floorClearance = 1e9;
  double highestEye = -1e9;  // above the ground, for watching shots
  int frames = 0,
      fallsFrames = 0;  // frames shown, and those with the fall in the middle of the view
};

struct OrientedBox {
  Vec3 centre;
  Vec3 axis[3];
  float half[3];
};

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

class CameraShotsTest : public SceneDeviceTest {
 protected:
  void SetUp() override {
    SceneDeviceTest::SetUp();
    textures_.InitTextureStore(d3d_, device_, D3DFMT_X8R8G8B8, nullptr);
    LoadGeneratedTerrain(terrain_);
    bool ok = false;
    strips_ = worldtest::ParseRiver(worldtest::Pack(453).Extract("Data/Road.erd"), ok);
    ASSERT_TRUE(ok);
    std::vector<std::uint8_t> boards = worldtest::Pack(453).Extract("Data/Billboard.ebl");
    billboards_.LoadBillboards(device_, "Data/Billboard.ebl", boards.data(),
                               static_cast<std::uint32_t>(boards.size()));
    ASSERT_GT(billboards_.table.count, 0);
    tracks_ = worldtest::Pack(453).Extract("Data/Cam_Tracks.evd");
    map_ = worldtest::Pack(453).Extract("Data/Map.emp");
    ASSERT_FALSE(tracks_.empty());
    ASSERT_FALSE(map_.empty());
    // The bounds of every mesh of every standing model, placed as the map draws it: a point p of
    // the model goes to ((p - box centre) * scale) * rotation + position.
    SceneMap& map = *NewMap();
    for (int i = 0; i < map.entryCount; ++i) {
      const MapEntry& e = map.entries[i];
      if (e.track != -1) continue;
      const CMeshModel& m = map.models[e.model].model;
      const float s = e.height / (m.boxMax.y - m.boxMin.y);
      const Vec3 c((m.boxMin.x + m.boxMax.x) / 2, (m.boxMin.y + m.boxMax.y) / 2,
                   (m.boxMin.z + m.boxMax.z) / 2);
      for (const ModelMesh& mesh : m.meshes) {
        if (mesh.positions.empty()) continue;
        OrientedBox b{};
        b.centre = e.position;
        const float local[3] = {((mesh.boxMin.x + mesh.boxMax.x) / 2 - c.x) * s,
                                ((mesh.boxMin.y + mesh.boxMax.y) / 2 - c.y) * s,
                                ((mesh.boxMin.z + mesh.boxMax.z) / 2 - c.z) * s};
        const float extent[3] = {mesh.boxMax.x - mesh.boxMin.x, mesh.boxMax.y - mesh.boxMin.y,
                                 mesh.boxMax.z - mesh.boxMin.z};
        for (int k = 0; k < 3; ++k) {
          const Vec3 row(e.rotation.m[k][0], e.rotation.m[k][1], e.rotation.m[k][2]);
          b.centre = Vec3(b.centre.x + local[k] * row.x, b.centre.y + local[k] * row.y,
                          b.centre.z + local[k] * row.z);
          b.axis[k] = row;
          b.half[k] = extent[k] / 2 * s;
        }
        boxes_.push_back(b);
      }
    }
    ASSERT_GE(boxes_.size(), 20u);
  }

  // A freshly loaded map (large: kept on the heap, alive until the test ends).
  SceneMap* NewMap() {
    maps_.push_back(std::make_unique<SceneMap>());
    maps_.back()->LoadMap(buffers_, textures_, "Data/Map.emp", map_.data(),
                          static_cast<std::uint32_t>(map_.size()));
    return maps_.back().get();
  }

  // Distance to the nearest mesh box or billboard quad (which turns about its upright and spans
  // x in [-1, 1], y in [-1.5, 0.5] around its anchor, times its scale); 0 inside one.
  double ModelClearance(const Vec3& p) const {
    double best = 1e9;
    for (const OrientedBox& b : boxes_) {
      const Vec3 d(p.x - b.centre.x, p.y - b.centre.y, p.z - b.centre.z);
      double sum = 0;
      for (int k = 0; k < 3; ++k) {
        const double over = std::fabs(Dot(d, b.axis[k])) - b.half[k];
        if (over > 0) sum += over * over;
      }
      best = std::min(best, std::sqrt(sum));
    }
    for (int i = 0; i < billboards_.table.count; ++i) {
      const BillboardRecord& r = billboards_.table.records[i];
      const double radial = std::max(
          0.0, static_cast<double>(std::hypot(p.x - r.position.x, p.z - r.position.z) - r.scale));
      const double top = r.position.y + 0.5 * r.scale, bottom = r.position.y - 1.5 * r.scale;
      const double vertical = p.y > top ? p.y - top : (p.y < bottom ? bottom - p.y : 0.0);
      best = std::min(best, std::hypot(radial, vertical));
    }
    return best;
  }

  double Ground(double x, double z) const {
    double y = -1e9;
    MeshHeight(terrain_, x, z, y);
    return y;
  }

  // The higher of the ground and the surface of any water strip whose curve passes under (x, z).
  double Floor(double x, double z) const {
    double floor = Ground(x, z);
    for (const worldtest::StripData& s : strips_) {
      const int segments = (static_cast<int>(s.points.size()) - 1) / 3;
      for (int g = 0; g < segments; ++g) {
        const auto* p = &s.points[static_cast<std::size_t>(3 * g)];
        for (int j = 0; j <= 24; ++j) {
          const double u = j / 24.0, a = (1 - u) * (1 - u) * (1 - u), b = 3 * (1 - u) * (1 - u) * u,
                       c = 3 * (1 - u) * u * u, d = u * u * u;
          const double qx = a * p[0][0] + b * p[1][0] + c * p[2][0] + d * p[3][0];
          const double qy = a * p[0][1] + b * p[1][1] + c * p[2][1] + d * p[3][1];
          const double qz = a * p[0][2] + b * p[1][2] + c * p[2][2] + d * p[3][2];
          const double half = p[0][3] + (p[3][3] - p[0][3]) * u;
          if (std::hypot(qx - x, qz - z) < half) floor = std::max(floor, qy);
        }
      }
    }
    return floor;
  }

  // Plays `minutes` of saver time with the scene's random stream seeded by `seed`: the creatures
  // placed at their starts, the shuffled playlist, then each frame the map update and the
  // director's step, as the frame's update runs them.
  std::vector<PlayedShot> Play(unsigned seed, double minutes) {
    auto follower = std::make_unique<TrackFollower>();
    follower->LoadTracks("Data/Cam_Tracks.evd", tracks_.data(),
                         static_cast<std::uint32_t>(tracks_.size()));
    SceneMap& map = *NewMap();
    map.follower = follower.get();
    map.displaySwitch = 0;
    follower->useTargets = false;
    for (int i = 0; i < map.entryCount; ++i) {
      MapEntry& e = map.entries[i];
      e.moving = false;
      if (e.track < 0) continue;
      follower->SelectTrack(e.track, e.startSegment);
      e.currentSegment = follower->segment;
      e.distance = 0;
      e.trackPosition = follower->position;
      e.yaw = follower->yaw;
      e.pitch = follower->pitch;
    }
    follower->useTargets = true;
    SeedSceneRandom(seed);
    auto director = std::make_unique<CameraDirector>();
    director->Attach(follower.get(), &map, nullptr, nullptr);
    BuildShotPlaylist(&director->playlist, *follower, map);
    follower->SelectTrack(0, 0);
    director->StartShot();
    map.creatureMotion = 1;
    director->savedDistance = 0;
    director->savedSegment = 0;

    std::vector<PlayedShot> shots;
    auto begin = [&] {
      const ShotEntry& e = director->playlist.entries[director->playlist.position];
      PlayedShot s;
      s.kind = e.kind;
      s.track = e.kind == CreatureShot ? map.entries[e.index].track : e.index;
      s.watching = e.kind == CreatureShot || follower->tracks[s.track].fixedCamera;
      shots.push_back(s);
    };
    begin();
    int position = director->playlist.position;
    ShotEntry entry = director->playlist.entries[position];
    Vec3 spot = director->view.eye;
    double spotStart = 0, shotStart = 0;
    bool firstFrame = true;
    const long frames = static_cast<long>(minutes * 60 * 1000 / 33);
    for (long f = 1; f <= frames; ++f) {
      const double now = f * 0.033;
      map.UpdateMap(kStepUnits);
      director->Step(kStepUnits);
      const ShotEntry& e = director->playlist.entries[director->playlist.position];
      if (director->playlist.position != position || e.kind != entry.kind ||
          e.index != entry.index) {
        shots.back().seconds = now - shotStart;
        if (shots.back().watching) shots.back().spotSeconds.push_back(now - spotStart);
        begin();
        position = director->playlist.position;
        entry = e;
        shotStart = spotStart = now;
        firstFrame = true;
        continue;  // the cross-fade still shows the old view; the new eye settles next frame
      }
      PlayedShot& shot = shots.back();
      const Vec3 eye = director->view.eye;
      if (shot.watching && !firstFrame &&
          std::hypot(eye.x - spot.x, eye.y - spot.y, eye.z - spot.z) > 0.01) {
        shot.spotSeconds.push_back(now - spotStart);
        spotStart = now;
      }
      spot = eye;
      firstFrame = false;
      shot.modelClearance = std::min(shot.modelClearance, ModelClearance(eye));
      shot.floorClearance = std::min(shot.floorClearance, eye.y - Floor(eye.x, eye.z));
      if (shot.watching) shot.highestEye = std::max(shot.highestEye, eye.y - Ground(eye.x, eye.z));
      const double yaw = director->view.yaw * kDegrees, pitch = director->view.pitch * kDegrees;
      const double look[3] = {std::cos(yaw) * std::cos(pitch), std::sin(pitch),
                              std::sin(yaw) * std::cos(pitch)};
      const double to[3] = {kFalls.x - eye.x, kFalls.y - eye.y, kFalls.z - eye.z};
      const double cosine =
          (look[0] * to[0] + look[1] * to[1] + look[2] * to[2]) / std::hypot(to[0], to[1], to[2]);
      ++shot.frames;
      if (cosine > std::cos(kSubjectDegrees * kDegrees)) ++shot.fallsFrames;
    }
    shots.pop_back();  // cut off by the end of the run
    return shots;
  }

  const std::vector<PlayedShot>& Played(unsigned seed) {
    static std::map<unsigned, std::vector<PlayedShot>> played;
    auto it = played.find(seed);
    if (it == played.end()) it = played.emplace(seed, Play(seed, 30)).first;
    return it->second;
  }

  Terrain terrain_;
  Billboards billboards_;
  std::vector<worldtest::StripData> strips_;
  std::vector<std::uint8_t> tracks_, map_;
  std::vector<OrientedBox> boxes_;
  std::vector<std::unique_ptr<SceneMap>> maps_;
};

const unsigned kSeeds[] = {1, 2, 3};

TEST_F(CameraShotsTest, EveryCameraKeepsAMetreFromEveryModelAndStaysAboveGroundAndWater) {
  for (unsigned seed : kSeeds) {
    const std::vector<PlayedShot>& shots = Played(seed);
    ASSERT_GE(shots.size(), 30u);
    for (std::size_t i = 0; i < shots.size(); ++i) {
      const PlayedShot& s = shots[i];
      SCOPED_TRACE("seed " + std::to_string(seed) + " shot " + std::to_string(i) + " track " +
                   std::to_string(s.track));
      EXPECT_GE(s.modelClearance, kModelClearance);
      EXPECT_GE(s.floorClearance, kEyeHeightMin);
      // A camera standing on the ground to watch holds its eye at a person's height.
      if (s.watching) {
        EXPECT_LE(s.highestEye, kEyeHeightMax + 0.05);
      }
    }
  }
}

TEST_F(CameraShotsTest, CreatureShotsLastAtMostHalfAMinuteAndEverySpotHoldsEightSeconds) {
  for (unsigned seed : kSeeds) {
    int creatureShots = 0;
    for (const PlayedShot& s : Played(seed)) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " track " + std::to_string(s.track));
      if (s.kind == CreatureShot) {
        ++creatureShots;
        EXPECT_LE(s.seconds, 30.0);
      }
      if (!s.watching) continue;
      ASSERT_FALSE(s.spotSeconds.empty());
      for (double held : s.spotSeconds) EXPECT_GE(held, 8.0);
    }
    EXPECT_GE(creatureShots, 3) << "seed " << seed;
  }
}

TEST_F(CameraShotsTest, CreatureShotsTakeAtMostAQuarterOfTheScreenTime) {
  for (unsigned seed : kSeeds) {
    double creature = 0, total = 0;
    for (const PlayedShot& s : Played(seed)) {
      total += s.seconds;
      if (s.kind == CreatureShot) creature += s.seconds;
    }
    ASSERT_GT(total, 25 * 60.0);
    EXPECT_LE(creature / total, 0.25) << "seed " << seed;
    EXPECT_GT(creature, 0.0) << "seed " << seed;
  }
}

// The fall is the valley's landmark, but a screensaver that keeps returning to it shows little
// else: at most two of the tracks that play as shots hold it in the middle of the view for most
// of their time, and at least one does.
TEST_F(CameraShotsTest, TheFallIsTheSubjectOfOneOrTwoTracksOnly) {
  for (unsigned seed : kSeeds) {
    std::map<int, std::pair<int, int>> byTrack;  // track: frames, frames facing the fall
    for (const PlayedShot& s : Played(seed)) {
      if (s.kind == CreatureShot) continue;
      byTrack[s.track].first += s.frames;
      byTrack[s.track].second += s.fallsFrames;
    }
    ASSERT_GE(byTrack.size(), 4u) << "seed " << seed;
    int facing = 0;
    std::string which;
    for (const auto& [track, counts] : byTrack)
      if (counts.second > counts.first / 2) {
        ++facing;
        which += " " + std::to_string(track);
      }
    EXPECT_LE(facing, 2) << "seed " << seed << ", tracks facing the fall:" << which;
    EXPECT_GE(facing, 1) << "seed " << seed;
  }
}

}  // namespace
