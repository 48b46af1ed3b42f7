// The placed models of the valley: the .EMD models and .ESA animations in Models\, their
// textures, and Data\Map.emp placing trees, a stump, bushes and rocks on the ground and the
// butterflies and the fish on their tracks.
#include "models_module.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "byte_writer.h"
#include "camera_tracks.h"
#include "models_shapes.h"
#include "models_textures.h"
#include "vegetation_plan.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kButterflyCycle = 200;  // ticks (hundredths of a second): three beats and a glide

// One line of the map's model list.
struct MapModel {
  std::string file;
  std::string animation;  // "none" when there is no animation file
  int alphaRef;
  ModelData data;
};

struct MapPlacement {
  P3 position;  // where the centre of the scaled model box goes
  float height;
  double yaw = 0;
  float viewDistance = -1;
  float animationTime = 0;
  float animationSpeed = 1;
  int track = -1, startSegment = 0, watch = 0, model = 0;
};

struct Box {
  std::array<float, 3> lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
};
Box ModelBox(const ModelData& m) {
  Box b;
  for (const ModelMeshData& mesh : m.meshes)
    for (const auto& p : mesh.positions)
      for (int i = 0; i < 3; ++i)
        b.lo[i] = std::min(b.lo[i], p[i]), b.hi[i] = std::max(b.hi[i], p[i]);
  return b;
}

// The entry position that stands the model's foot (its model-space origin) on `ground` when it
// is scaled to `height` and turned by `yaw` about its box centre.
P3 CentreForFoot(const ModelData& m, P3 ground, double height, double yaw) {
  const Box b = ModelBox(m);
  const double s = height / (b.hi[1] - b.lo[1]);
  const double cx = (b.lo[0] + b.hi[0]) * 0.5 * s, cy = (b.lo[1] + b.hi[1]) * 0.5 * s,
               cz = (b.lo[2] + b.hi[2]) * 0.5 * s;
  const double c = std::cos(yaw), sn = std::sin(yaw);
  // The box centre turned as the map turns the model (row vector times the rotation rows).
  return {ground.x + cx * c + cz * sn, ground.y + cy, ground.z - cx * sn + cz * c};
}

// The box of each mesh of a placed model, scaled, turned and moved as the map draws it.
void AddMeshBounds(const ModelData& m, const MapPlacement& p, std::vector<ModelBounds>& out) {
  const Box whole = ModelBox(m);
  const double s = p.height / (whole.hi[1] - whole.lo[1]);
  const double c = std::cos(p.yaw), sn = std::sin(p.yaw);
  // The rotation's rows, as WriteEntry stores them: x' = (c, 0, -s), y' = (0, 1, 0), z' = (s, 0,
  // c).
  const P3 axis[3] = {{c, 0, -sn}, {0, 1, 0}, {sn, 0, c}};
  for (const ModelMeshData& mesh : m.meshes) {
    if (mesh.positions.empty()) continue;
    Box b;
    for (const auto& q : mesh.positions)
      for (int i = 0; i < 3; ++i)
        b.lo[i] = std::min(b.lo[i], q[i]), b.hi[i] = std::max(b.hi[i], q[i]);
    ModelBounds bounds;
    bounds.centre = p.position;
    for (int i = 0; i < 3; ++i) {
      const double local = ((b.lo[i] + b.hi[i]) * 0.5 - (whole.lo[i] + whole.hi[i]) * 0.5) * s;
      bounds.centre = bounds.centre + axis[i] * local;
      bounds.axis[i] = axis[i];
      bounds.half[i] = (b.hi[i] - b.lo[i]) * 0.5 * s;
    }
    out.push_back(bounds);
  }
}

void WriteEntry(ByteWriter& w, const MapPlacement& p) {
  w.F32(static_cast<float>(p.position.x));
  w.F32(static_cast<float>(p.position.y));
  w.F32(static_cast<float>(p.position.z));
  w.F32(p.height);
  const float c = static_cast<float>(std::cos(p.yaw)), s = static_cast<float>(std::sin(p.yaw));
  const float rotation[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
  for (float f : rotation) w.F32(f);
  w.F32(-1.0f);  // fog start: the entry leaves the fog alone
  w.F32(0.0f);   // fog end
  w.F32(p.viewDistance);
  w.F32(p.animationTime);
  w.F32(0.0f);  // reserved
  w.I32(0);     // keep height
  w.F32(p.animationSpeed);
  w.F32(0), w.F32(0), w.F32(0);  // track offset
  w.I32(p.track);
  w.I32(p.startSegment);
  w.I32(p.watch);
  w.I32(0);
  w.I32(p.model);
}

class ModelsModule final : public WorldModule {
 public:
  const char* Name() const override { return "models"; }

  bool Generate(WorldModuleContext& context) override {
    RandomStream& rnd = context.random;
    std::vector<MapModel> models;
    for (int v = 0; v < 4; ++v)
      models.push_back({"TREE" + std::to_string(v + 1) + ".EMD", "none", 50,
                        BuildTree(rnd.Fork("tree" + std::to_string(v)), v)});
    const int firstBush = static_cast<int>(models.size());
    for (int v = 0; v < 2; ++v)
      models.push_back({"BUSH" + std::to_string(v + 1) + ".EMD", "none", 50,
                        BuildBush(rnd.Fork("bush" + std::to_string(v)), v)});
    const int stump = static_cast<int>(models.size());
    models.push_back({"STUMP.EMD", "none", 50, BuildStump(rnd.Fork("stump"))});
    const int firstRock = static_cast<int>(models.size());
    for (int v = 0; v < 3; ++v)
      models.push_back({"ROCK" + std::to_string(v + 1) + ".EMD", "none", 50,
                        BuildRock(rnd.Fork("rock" + std::to_string(v)), v)});
    const int firstButterfly = static_cast<int>(models.size());
    // The wings' edges fade over two texels; a reference low in that ramp keeps them soft.
    for (int v = 0; v < kButterflyVariants; ++v) {
      const std::string name = "butterfly" + std::to_string(v + 1);
      models.push_back(
          {name + ".EMD", "butterfly.ESA", 96, BuildButterfly((name + ".tga").c_str())});
    }
    const int fish = static_cast<int>(models.size());
    models.push_back({"fish.EMD", "fish.ESA", 70, BuildFish()});

    bool ok = true;
    for (const MapModel& m : models)
      ok &= context.pack453.Add("Models\\" + m.file, WriteModelFile(m.data));
    ok &= context.pack453.Add("Models\\butterfly.ESA", ButterflyAnimation(kButterflyCycle));
    ok &= context.pack453.Add("Models\\fish.ESA", FishAnimation(1200));
    const RandomStream paint = rnd.Fork("textures");
    ok &= context.pack453.Add("Texture\\bark.jpg",
                              EncodeJpeg(PaintBark(paint.Fork("bark").Next()), 90));
    ok &= context.pack453.Add("Texture\\stumptop.jpg",
                              EncodeJpeg(PaintEndGrain(paint.Fork("endgrain").Next()), 90));
    ok &= context.pack453.Add("Texture\\stone.jpg",
                              EncodeJpeg(PaintStone(paint.Fork("stone").Next()), 90));
    ok &= context.pack453.Add("Texture\\leaves1.tga",
                              EncodeTga(PaintLeafSprays(paint.Fork("leaves1").Next(), 0)));
    ok &= context.pack453.Add("Texture\\leaves2.tga",
                              EncodeTga(PaintLeafSprays(paint.Fork("leaves2").Next(), 1)));
    for (int v = 0; v < kButterflyVariants; ++v) {
      const std::string name = "butterfly" + std::to_string(v + 1);
      ok &= context.pack453.Add(
          "Texture\\" + name + ".tga",
          EncodeTga(PaintButterflyWings(paint.Fork("wings" + std::to_string(v + 1)).Next(), v)));
    }
    ok &= context.pack453.Add("Texture\\fish.tga",
                              EncodeTga(PaintFishSkin(paint.Fork("fish").Next())));

    std::vector<MapPlacement> placements;
    Place(context, models, firstBush, stump, firstRock, placements);
    AddCreatures(context, models, firstButterfly, fish, placements);

    ByteWriter w;
    w.I32(static_cast<std::int32_t>(models.size()));
    for (const MapModel& m : models) {
      w.CString(m.file);
      w.CString(m.animation);
      w.I32(m.alphaRef);
    }
    w.I32(static_cast<std::int32_t>(placements.size()));
    for (const MapPlacement& p : placements) WriteEntry(w, p);
    ok &= context.pack453.Add("Data\\Map.emp", w.Take());
    return ok;
  }

 private:
  // Static models on good ground: trees in and along the woods, bushes at wood edges and on the
  // meadows, rocks by the water, a stump in a clearing. Nothing in the water, on the cliff, in a
  // camera's path or on top of another model or a billboard tree.
  void Place(WorldModuleContext& context, const std::vector<MapModel>& models, int firstBush,
             int stump, int firstRock, std::vector<MapPlacement>& out) {
    const ValleyLayout& layout = context.layout;
    const TerrainGrid& grid = context.grid;
    RandomStream rnd = context.random.Fork("placement");
    // Every place a camera can be: the riding tracks and the spots the watching cameras stand at.
    const std::vector<P3> cameraPath = CameraPoints(context.contents.tracks);
    std::vector<std::pair<P3, double>> taken;  // position and radius
    for (const BillboardPlan& b : context.contents.billboards)
      if (b.kind >= 3) taken.push_back({b.ground, 0.6 * b.scale});

    auto slope = [&](double x, double z) {
      const double dx = grid.MeshHeight(x + 1, z) - grid.MeshHeight(x - 1, z);
      const double dz = grid.MeshHeight(x, z + 1) - grid.MeshHeight(x, z - 1);
      return std::hypot(dx, dz) / 2;
    };
    auto fits = [&](double x, double z, double radius, double top, double maxSlope) {
      if (x < valley::kMinX + 6 || x > valley::kMaxX - 6 || z < valley::kMinZ + 6 ||
          z > valley::kMaxZ - 6)
        return false;
      if (layout.InWater(x, z, radius + 0.8) || slope(x, z) > maxSlope) return false;
      const double ground = grid.MeshHeight(x, z);
      for (const P3& p : cameraPath) {
        const double d = std::hypot(p.x - x, p.z - z);
        if (d < radius + 2.5 && p.y < ground + top + 2.0) return false;
      }
      for (const auto& [q, r] : taken)
        if (std::hypot(q.x - x, q.z - z) < radius + r + 0.5) return false;
      return true;
    };
    auto add = [&](int model, double x, double z, double height, double radius, double sink) {
      const double yaw = rnd.Range(0, 2 * kPi);
      const P3 ground{x, grid.MeshHeight(x, z) - sink, z};
      MapPlacement p;
      p.model = model;
      p.height = static_cast<float>(height);
      p.yaw = yaw;
      p.position = CentreForFoot(models[static_cast<size_t>(model)].data, ground, height, yaw);
      out.push_back(p);
      taken.push_back({ground, radius});
      AddMeshBounds(models[static_cast<size_t>(model)].data, p, context.standing);
    };

    int trees = 0, bushes = 0, rocks = 0;
    for (int attempt = 0; attempt < 6000 && (trees < 18 || bushes < 12 || rocks < 12); ++attempt) {
      const double x = rnd.Range(valley::kMinX, valley::kMaxX),
                   z = rnd.Range(valley::kMinZ, valley::kMaxZ);
      const double wood = layout.WoodWeight(x, z), meadow = layout.MeadowWeight(x, z);
      const double water = std::min(layout.RiverDistance(x, z), layout.PoolDistance(x, z));
      const double roll = rnd.Unit();
      if (trees < 18 && wood > 0.35 && roll < 0.6) {
        const double height = rnd.Range(9.0, 14.0);
        if (fits(x, z, 3.2, height, 0.9)) add(trees++ % 4, x, z, height, 3.2, 0.0);
      } else if (bushes < 12 && (wood > 0.15 || meadow > 0.4) && roll < 0.8) {
        const double height = rnd.Range(1.3, 2.3);
        if (fits(x, z, 1.8, height, 0.8)) add(firstBush + bushes++ % 2, x, z, height, 1.8, 0.05);
      } else if (rocks < 12 && water < 14 && water > 3) {
        const double height = rnd.Range(0.7, 1.8);
        if (fits(x, z, 1.4, height, 1.2))
          add(firstRock + rocks++ % 3, x, z, height, 1.4, 0.3 * height);
      }
    }
    // The stump in the first open spot near a wood.
    for (int attempt = 0; attempt < 2000; ++attempt) {
      const double x = rnd.Range(valley::kMinX, valley::kMaxX),
                   z = rnd.Range(valley::kMinZ, valley::kMaxZ);
      if (layout.WoodWeight(x, z) > 0.2 && layout.WoodWeight(x, z) < 0.6 &&
          fits(x, z, 1.0, 1.0, 0.6)) {
        add(stump, x, z, 0.9, 1.0, 0.05);
        break;
      }
    }
  }

  // Two butterflies the camera may watch and one that always flutters, over the meadows; the
  // fish in the river, watched too.
  void AddCreatures(WorldModuleContext& context, const std::vector<MapModel>& models,
                    int firstButterfly, int fish, std::vector<MapPlacement>& out) {
    const auto& tracks = context.contents.tracks;
    // `scale` is metres per model unit; `phase` where in its animation the creature starts.
    auto creature = [&](int model, int track, int segment, int watch, double scale, float speed,
                        float phase) {
      if (track >= static_cast<int>(tracks.size()) ||
          tracks[static_cast<size_t>(track)].keys.empty())
        return;
      const ModelData& data = models[static_cast<size_t>(model)].data;
      const auto range = data.HeightRange();
      MapPlacement p;
      p.model = model;
      p.track = track;
      p.startSegment = segment;
      p.watch = watch;
      p.animationSpeed = speed;
      p.animationTime = phase;
      // The map scales a model to the height it is given.
      p.height = static_cast<float>((range[1] - range[0]) * scale);
      p.position =
          tracks[static_cast<size_t>(track)].keys[static_cast<size_t>(3 * segment)].position;
      out.push_back(p);
    };
    // Butterflies far larger than life and a 2 m fish: sizes a person notices from the
    // watching spots a few metres away. The one that always flutters beats a little faster and
    // out of step with the one it shares its meadow with.
    creature(firstButterfly, kButterflyTracks[0], 0, 1, 1.36, 1.0f, 0.0f);
    creature(firstButterfly + 1, kButterflyTracks[1], 0, 1, 1.36, 1.0f, 0.0f);
    creature(firstButterfly + 2, kButterflyTracks[0], 1, 0, 1.0, 1.15f, kButterflyCycle * 0.45f);
    const Box box = ModelBox(models[static_cast<size_t>(fish)].data);
    creature(fish, kFishTrack, 0, 1, kFishLength / (box.hi[0] - box.lo[0]), 2.0f, 0.0f);
  }
};

}  // namespace

WorldModule* ModelsWorldModule() {
  static ModelsModule module;
  return &module;
}
