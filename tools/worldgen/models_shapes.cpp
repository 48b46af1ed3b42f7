#include "models_shapes.h"

#include <algorithm>
#include <cmath>

#include "models_textures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
using V3 = std::array<float, 3>;

V3 Make(double x, double y, double z) { return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}; }
V3 Normalise(V3 v) {
  const double l = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
  return l > 0 ? Make(v[0] / l, v[1] / l, v[2] / l) : V3{0, 1, 0};
}

// A tapered, gently bent tube from y0 to y1 with `sides` faces around (a bough), its bark from
// the tiling rows of the texture.
void AddTube(ModelMeshData& mesh, RandomStream& rnd, int sides, int rings, double y0, double y1, double r0,
             double r1, double bend, double uRepeat) {
  const double bendAngle = rnd.Range(0, 2 * kPi);
  std::vector<std::vector<int>> ring(rings + 1);
  for (int j = 0; j <= rings; ++j) {
    const double t = static_cast<double>(j) / rings;
    const double y = y0 + (y1 - y0) * t;
    const double r = r0 + (r1 - r0) * t;
    const double off = bend * t * t;
    const double cx = off * std::cos(bendAngle), cz = off * std::sin(bendAngle);
    for (int i = 0; i <= sides; ++i) {
      const double a = 2 * kPi * i / sides;
      const double wobble = 1.0 + 0.08 * std::sin(3 * a + 5 * t + bendAngle);
      const double x = cx + std::cos(a) * r * wobble, z = cz + std::sin(a) * r * wobble;
      ring[j].push_back(mesh.Vertex(Make(x, y, z), Make(std::cos(a), 0.15, std::sin(a)),
                                    {static_cast<float>(uRepeat * i / sides), static_cast<float>(kBarkCollarV * (1 - t))}));
    }
  }
  for (int j = 0; j < rings; ++j) {
    for (int i = 0; i < sides; ++i) {
      const double a = 2 * kPi * (i + 0.5) / sides;
      mesh.Quad(ring[j][i], ring[j][i + 1], ring[j + 1][i + 1], ring[j + 1][i], Make(std::cos(a), 0, std::sin(a)), false);
    }
  }
}

// A trunk from below the ground (y0) to y1 that flares into the ground: its radius swells
// toward the foot and roots stand out of it as buttresses. The collar of the bark texture
// (darkened by the ground's occlusion) runs from the ground up to `collar`; above, the bark's
// tiling rows repeat up the trunk, each repeat starting on a ring of its own.
void AddFlaredTrunk(ModelMeshData& mesh, RandomStream& rnd, int sides, double y0, double y1, double r0,
                    double r1, double bend, double collar, double flare, int roots) {
  const double bendAngle = rnd.Range(0, 2 * kPi), rootPhase = rnd.Range(0, 2 * kPi);
  const double flareHeight = std::max(0.2, collar * 0.55);
  const double uRepeat = 2.0;
  // The bark texture's tile is 256 x 384 texels: a repeat as tall as 1.5 of its widths.
  const double tileHeight = 1.5 * (2 * kPi * r0 / uRepeat);
  struct Ring {
    double y, vBelow, vAbove;
  };
  std::vector<Ring> rings;
  // Dense rings through the flare, where the shape changes fastest.
  const int collarRings = 6;
  for (int j = 0; j <= collarRings; ++j) {
    const double t = std::pow(static_cast<double>(j) / collarRings, 1.5);
    const double y = y0 + (collar - y0) * t;
    const double v = 1.0 - (1.0 - kBarkCollarV) * (y - y0) / (collar - y0);
    rings.push_back({y, v, v});
  }
  for (double y = collar; y < y1 - 1e-6;) {
    const double next = std::min(y1, y + tileHeight);
    const double span = next - y;
    const int steps = std::max(1, static_cast<int>(std::ceil(span / 1.0)));
    for (int k = 1; k <= steps; ++k) {
      const double yk = y + span * k / steps;
      const double v = kBarkCollarV * (1 - (yk - y) / tileHeight);
      rings.push_back({yk, v, k == steps && next < y1 ? kBarkCollarV : v});
    }
    y = next;
  }
  auto radiusAt = [&](double y, double a) {
    const double t = Clamp01((y - y0) / (y1 - y0));
    const double base = r0 + (r1 - r0) * t;
    const double h = std::max(0.0, y);
    const double swell = std::exp(-h / flareHeight);
    const double buttress = std::pow(std::max(0.0, std::cos(roots * a + rootPhase)), 3);
    return base * (1 + flare * swell * (0.55 + 0.9 * buttress)) * (1.0 + 0.05 * std::sin(3 * a + 5 * t + bendAngle));
  };
  std::vector<std::vector<int>> below(rings.size()), above(rings.size());
  for (std::size_t j = 0; j < rings.size(); ++j) {
    const double y = rings[j].y;
    const double t = Clamp01((y - y0) / (y1 - y0));
    const double off = bend * t * t;
    const double cx = off * std::cos(bendAngle), cz = off * std::sin(bendAngle);
    for (int i = 0; i <= sides; ++i) {
      const double a = 2 * kPi * i / sides;
      const double r = radiusAt(y, a);
      // The normal leans outward where the radius shrinks with height (the flare).
      const double dr = (radiusAt(y + 0.05, a) - radiusAt(y - 0.05, a)) / 0.1;
      const V3 n = Normalise(Make(std::cos(a), 0.15 - dr, std::sin(a)));
      const V3 p = Make(cx + std::cos(a) * r, y, cz + std::sin(a) * r);
      const float u = static_cast<float>(uRepeat * i / sides);
      below[j].push_back(mesh.Vertex(p, n, {u, static_cast<float>(rings[j].vBelow)}));
      above[j].push_back(rings[j].vAbove == rings[j].vBelow ? below[j].back()
                                                             : mesh.Vertex(p, n, {u, static_cast<float>(rings[j].vAbove)}));
    }
  }
  for (std::size_t j = 0; j + 1 < rings.size(); ++j)
    for (int i = 0; i < sides; ++i) {
      const double a = 2 * kPi * (i + 0.5) / sides;
      mesh.Quad(above[j][i], above[j][i + 1], below[j + 1][i + 1], below[j + 1][i], Make(std::cos(a), 0, std::sin(a)), false);
    }
}

// Leaf cards scattered through an ellipsoid crown, each facing roughly outward and drawn from
// both sides, with normals pointing away from the crown's centre so light falls on the sunny
// side. A card takes one of the leaf texture's four sprays by where it sits: deep inside and
// low down the shaded spray, high on the outside the sunlit one.
// `maxTilt` bounds how far a card leans out of upright (a low bush seen from eye height wants
// its cards upright, or they show edge-on as streaks); `lightBias` shifts every card toward
// the sunlit sprays.
void AddLeafCards(ModelMeshData& mesh, RandomStream& rnd, int cards, double cx, double cy, double cz, double rx,
                  double ry, double rz, double cardSize, double maxTilt = 0.9, double lightBias = 0) {
  for (int k = 0; k < cards; ++k) {
    // Points spread evenly over the sphere (golden-angle spiral), then jittered; one card in
    // five fills the inside.
    const double v = (k + 0.5) / cards;
    const double phi = std::acos(1 - 2 * v);
    const double theta = k * 2.399963229728653 + rnd.Range(-0.3, 0.3);
    const bool inner = k % 5 == 4;
    const double depth = inner ? rnd.Range(0.2, 0.55) : rnd.Range(0.55, 1.0);
    const V3 dir = Make(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
    const double px = cx + dir[0] * rx * depth, py = cy + dir[1] * ry * depth, pz = cz + dir[2] * rz * depth;
    if (py < cy - ry * 0.75) continue;  // no cards hanging below the crown
    const double s = cardSize * rnd.Range(0.75, 1.25) * (inner ? 1.2 : 1.0);
    // Card axes: one horizontal across the outward direction, one tilted upward.
    const double yaw = std::atan2(dir[2], dir[0]) + kPi / 2 + rnd.Range(-0.4, 0.4);
    const V3 across = Make(std::cos(yaw) * s, 0, std::sin(yaw) * s);
    const double tilt = rnd.Range(0.2, 0.9) * maxTilt / 0.9;
    const V3 up = Make(dir[0] * s * tilt, s * (1 - 0.5 * tilt), dir[2] * s * tilt);
    const V3 n = Normalise(Make(px - cx, (py - cy) * 0.7 + 0.6 * ry, pz - cz));
    const double light = 0.6 * (depth - 0.2) / 0.8 + 0.4 * (dir[1] + 1) / 2 + rnd.Range(-0.12, 0.12) + lightBias;
    const int spray = std::clamp(static_cast<int>(light * 4), 0, 3);
    const float u0 = 0.25f * spray;
    const int a = mesh.Vertex(Make(px - across[0] - up[0], py - across[1] - up[1], pz - across[2] - up[2]), n, {u0, 1});
    const int b = mesh.Vertex(Make(px + across[0] - up[0], py + across[1] - up[1], pz + across[2] - up[2]), n, {u0 + 0.25f, 1});
    const int c = mesh.Vertex(Make(px + across[0] + up[0], py + across[1] + up[1], pz + across[2] + up[2]), n, {u0 + 0.25f, 0});
    const int d = mesh.Vertex(Make(px - across[0] + up[0], py - across[1] + up[1], pz - across[2] + up[2]), n, {u0, 0});
    mesh.Quad(a, b, c, d, n, true);
  }
}

ModelMaterialData Bark() {
  ModelMaterialData m;
  m.texture = "bark.jpg";
  m.diffuse = {0.85f, 0.8f, 0.75f};
  return m;
}
ModelMaterialData Leaves(const char* texture) {
  ModelMaterialData m;
  m.texture = texture;
  m.diffuse = {0.9f, 0.95f, 0.85f};
  return m;
}

}  // namespace

ModelData BuildTree(RandomStream rnd, int variant) {
  ModelData model;
  model.materials = {Bark(), Leaves(variant % 2 ? "leaves2.tga" : "leaves1.tga")};
  const double height = 10.0;
  const double crownBase = rnd.Range(3.2, 4.5);
  const double trunkTop = height * 0.78;
  ModelMeshData trunk;
  trunk.name = "trunk";
  trunk.material = 0;
  AddFlaredTrunk(trunk, rnd, 12, -0.6, trunkTop, 0.36 + 0.07 * variant, 0.12, rnd.Range(0.2, 0.7), 1.3, 0.9, 4 + variant % 2);
  // Two boughs leaving the trunk into the crown.
  for (int b = 0; b < 2; ++b) {
    ModelMeshData bough;
    AddTube(bough, rnd, 6, 3, 0, 2.2, 0.14, 0.05, 0.0, 1.0);
    const double a = rnd.Range(0, 2 * kPi), y = crownBase + 0.8 + 1.2 * b;
    for (auto& p : bough.positions) {
      const double along = p[1];
      const double x = p[0] + std::cos(a) * along * 0.8, z = p[2] + std::sin(a) * along * 0.8;
      p = Make(x, y + along * 0.6, z);
    }
    const int base = static_cast<int>(trunk.positions.size());
    for (size_t i = 0; i < bough.positions.size(); ++i) trunk.Vertex(bough.positions[i], bough.normals[i], bough.uvs[i]);
    for (size_t i = 0; i < bough.cornerPositions.size(); ++i) {
      trunk.cornerPositions.push_back(base + bough.cornerPositions[i]);
      trunk.cornerNormals.push_back(base + bough.cornerNormals[i]);
      trunk.cornerUvs.push_back(base + bough.cornerUvs[i]);
    }
  }
  ModelMeshData crown;
  crown.name = "crown";
  crown.material = 1;
  const double crownHeight = height - crownBase;
  const double radius = rnd.Range(2.4, 3.2) + 0.3 * variant;
  AddLeafCards(crown, rnd, 190, 0, crownBase + crownHeight * 0.5, 0, radius, crownHeight * 0.5, radius * rnd.Range(0.85, 1.1), 1.15);
  model.meshes = {trunk, crown};
  return model;
}

ModelData BuildStump(RandomStream rnd) {
  ModelData model;
  ModelMaterialData top;
  top.texture = "stumptop.jpg";
  model.materials = {Bark(), top};
  ModelMeshData mesh;
  mesh.name = "stump";
  mesh.material = 0;
  // All collar: the stump is as tall as the part of a trunk that flares into the ground.
  AddFlaredTrunk(mesh, rnd, 14, -0.4, 0.9, 0.55, 0.5, 0.05, 0.9, 0.6, 5);
  // The cut top: a fan with the growth rings, slightly uneven.
  ModelMeshData cut;
  cut.name = "stump_top";
  cut.material = 1;
  float topY = 0.9f;
  const int centre = cut.Vertex(Make(0, topY + 0.02, 0), {0, 1, 0}, {0.5f, 0.5f});
  std::vector<int> rim;
  for (int i = 0; i <= 14; ++i) {
    const double a = 2 * kPi * i / 14;
    rim.push_back(cut.Vertex(Make(std::cos(a) * 0.6, topY + 0.03 * std::sin(5 * a), std::sin(a) * 0.52), {0, 1, 0},
                             {static_cast<float>(0.5 + 0.47 * std::cos(a)), static_cast<float>(0.5 + 0.47 * std::sin(a))}));
  }
  for (int i = 0; i < 14; ++i) cut.Triangle(centre, rim[i], rim[i + 1], {0, 1, 0});
  model.meshes = {mesh, cut};
  return model;
}

ModelData BuildBush(RandomStream rnd, int variant) {
  ModelData model;
  model.materials = {Leaves(variant % 2 ? "leaves1.tga" : "leaves2.tga")};
  ModelMeshData mesh;
  mesh.name = "bush";
  mesh.material = 0;
  AddLeafCards(mesh, rnd, 110, 0, 1.0, 0, 1.6, 1.1, 1.5, 0.62, 0.4, 0.35);
  for (auto& p : mesh.positions) p[1] = std::max(p[1], 0.0f);
  model.meshes = {mesh};
  return model;
}

ModelData BuildRock(RandomStream rnd, int variant) {
  ModelData model;
  ModelMaterialData stone;
  stone.texture = "stone.jpg";
  stone.diffuse = {0.8f, 0.8f, 0.78f};
  stone.specular = {0.3f, 0.3f, 0.3f};
  model.materials = {stone};
  ModelMeshData mesh;
  mesh.name = "rock";
  mesh.material = 0;
  // A latitude-longitude sphere squashed and dented by smooth noise of its own seed.
  const int lat = 8, lon = 14;
  const double sx = rnd.Range(1.0, 1.5), sy = rnd.Range(0.55, 0.8) - 0.05 * variant, sz = rnd.Range(0.8, 1.2);
  double bumps[4];
  for (double& b : bumps) b = rnd.Range(0, 2 * kPi);
  std::vector<std::vector<int>> grid(lat + 1);
  for (int j = 0; j <= lat; ++j) {
    const double phi = kPi * j / lat;
    for (int i = 0; i <= lon; ++i) {
      const double theta = 2 * kPi * i / lon;
      const V3 d = Make(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      const double dent = 1.0 + 0.12 * std::sin(3 * theta + bumps[0]) * std::sin(2 * phi + bumps[1]) +
                          0.07 * std::sin(5 * theta + bumps[2] + 3 * phi) + 0.05 * std::cos(7 * phi + bumps[3]);
      const double flat = d[1] < -0.3 ? 0.6 : 1.0;  // a flatter underside to sit on
      const V3 p = Make(d[0] * sx * dent, d[1] * sy * dent * flat, d[2] * sz * dent);
      grid[j].push_back(mesh.Vertex(p, Normalise(Make(d[0] / sx, d[1] / sy, d[2] / sz)),
                                    {static_cast<float>(3.0 * i / lon), static_cast<float>(1.5 * j / lat)}));
    }
  }
  for (int j = 0; j < lat; ++j) {
    for (int i = 0; i < lon; ++i) {
      const double phi = kPi * (j + 0.5) / lat, theta = 2 * kPi * (i + 0.5) / lon;
      const V3 out = Make(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      if (j == 0) {
        mesh.Triangle(grid[j][i], grid[j + 1][i + 1], grid[j + 1][i], out);
      } else if (j == lat - 1) {
        mesh.Triangle(grid[j][i], grid[j][i + 1], grid[j + 1][i], out);
      } else {
        mesh.Quad(grid[j][i], grid[j][i + 1], grid[j + 1][i + 1], grid[j + 1][i], out, false);
      }
    }
  }
  model.meshes = {mesh};
  return model;
}

namespace {

// Butterfly bones all hinge at the origin on the body's long axis.
constexpr int kBody = 0, kLeftWing = 1, kRightWing = 2;

void AddWing(ModelMeshData& mesh, double side, int bone) {
  // A fore and a hind wing as one card each, raised a little at rest so the model has height.
  const double lift = 0.35;
  auto point = [&](double x, double out) { return Make(x, out * lift, side * out); };
  const V3 up{0, 1, 0};
  struct Card {
    double x0, x1, out, u0, u1;
  } cards[2] = {{-0.05, 0.55, 0.9, 0.0, 0.5}, {-0.55, 0.0, 0.7, 0.5, 1.0}};
  for (const Card& c : cards) {
    const int first = static_cast<int>(mesh.positions.size());
    const V3 corners[4] = {point(c.x0, 0.05), point(c.x1, 0.05), point(c.x1, c.out), point(c.x0, c.out)};
    const float uv[4][2] = {{float(c.u0), 1}, {float(c.u1), 1}, {float(c.u1), 0}, {float(c.u0), 0}};
    for (int i = 0; i < 4; ++i) {
      mesh.Vertex(corners[i], up, {uv[i][0], uv[i][1]});
      mesh.positionLinks.push_back({{bone, 1.0f, corners[i]}});
      mesh.normalLinks.push_back({{bone, 1.0f, up}});
    }
    mesh.Quad(first, first + 1, first + 2, first + 3, up, true);
  }
}

std::array<float, 4> AxisAngle(V3 axis, double angle) {
  const double s = std::sin(angle / 2);
  return {static_cast<float>(axis[0] * s), static_cast<float>(axis[1] * s), static_cast<float>(axis[2] * s),
          static_cast<float>(std::cos(angle / 2))};
}

}  // namespace

ModelData BuildButterfly(const char* wingTexture) {
  ModelData model;
  ModelMaterialData wings;
  wings.texture = wingTexture;
  wings.diffuse = {1, 1, 1};
  wings.ambient = {0.8f, 0.8f, 0.8f};
  model.materials = {wings};
  model.bones = {"body", "wing_left", "wing_right"};
  ModelMeshData body;
  body.name = "body";
  body.material = 0;
  // A slim box along x, textured with the dark body strip at the texture's edge.
  const double hx = 0.32, hy = 0.04, hz = 0.035;
  for (int face = 0; face < 6; ++face) {
    const int axis = face / 2;
    const double sign = face % 2 ? 1 : -1;
    V3 n{0, 0, 0};
    n[axis] = static_cast<float>(sign);
    const int first = static_cast<int>(body.positions.size());
    for (int k = 0; k < 4; ++k) {
      double c[3];
      c[axis] = sign;
      const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
      c[a1] = (k == 1 || k == 2) ? 1 : -1;
      c[a2] = (k >= 2) ? 1 : -1;
      const V3 p = Make(c[0] * hx, c[1] * hy, c[2] * hz);
      body.Vertex(p, n, {0.49f + 0.01f * (k % 2), 0.95f});
      body.positionLinks.push_back({{kBody, 1.0f, p}});
      body.normalLinks.push_back({{kBody, 1.0f, n}});
    }
    body.Quad(first, first + 1, first + 2, first + 3, n, false);
  }
  ModelMeshData wingMesh;
  wingMesh.name = "wings";
  wingMesh.material = 0;
  AddWing(wingMesh, 1.0, kLeftWing);
  AddWing(wingMesh, -1.0, kRightWing);
  model.meshes = {body, wingMesh};
  return model;
}

FileBytes ButterflyAnimation(int length) {
  // Quick beats: wings swing from a little below level up to nearly closed overhead, the body
  // bobbing against them. Keys every tenth of the beat.
  const int step = length / 10;
  std::vector<BoneKeys> bones(3);
  for (int k = 0; k <= 10; ++k) {
    const double phase = 2 * kPi * k / 10;
    const double wing = 0.35 + 0.75 * std::sin(phase);  // radians about +X
    bones[kBody].positions.push_back(Make(0, -0.06 * std::sin(phase), 0));
    bones[kBody].rotations.push_back(AxisAngle({0, 0, 1}, 0.08 * std::cos(phase)));
    for (int side : {kLeftWing, kRightWing}) {
      const double angle = side == kLeftWing ? -wing : wing;  // both wings rise together
      bones[side].positions.push_back(Make(0, -0.06 * std::sin(phase), 0));
      bones[side].rotations.push_back(AxisAngle({1, 0, 0}, angle));
    }
  }
  return WriteAnimationFile(length, step, bones);
}

namespace {

// The fish's spine: bone origins along x, head first.
constexpr double kSpine[3] = {0.35, -0.25, -0.75};

}  // namespace

// The fins beside the tail's: a dorsal fin standing on the back and two pectoral fins spread
// out low behind the head, all two-sided cards on the fin part of the skin, following the spine.
template <typename Weights>
void AddFishFins(ModelMeshData& mesh, Weights& weightsAt) {
  const float finUv[4][2] = {{0.78f, 0.45f}, {0.78f, 0.55f}, {0.99f, 0.05f}, {0.99f, 0.95f}};
  auto card = [&](const V3 (&corner)[4], V3 normal) {
    const int first = static_cast<int>(mesh.positions.size());
    for (int i = 0; i < 4; ++i) {
      mesh.Vertex(corner[i], normal, {finUv[i][0], finUv[i][1]});
      weightsAt(corner[i][0], mesh, corner[i], normal);
    }
    mesh.Quad(first, first + 1, first + 2, first + 3, normal, true);
  };
  // Dorsal: rooted along the back from x = 0.15 to -0.35, its tip raked toward the tail.
  const V3 dorsal[4] = {Make(0.15, 0.26, 0), Make(-0.35, 0.22, 0), Make(-0.5, 0.5, 0), Make(-0.1, 0.47, 0)};
  card(dorsal, Make(0, 0, 1));
  // Pectorals: from the flanks below the middle, out and back.
  for (double side : {1.0, -1.0}) {
    const V3 fin[4] = {Make(0.5, -0.12, side * 0.14), Make(0.3, -0.14, side * 0.16), Make(0.1, -0.22, side * 0.5),
                       Make(0.32, -0.2, side * 0.48)};
    card(fin, Make(0, 1, 0));
  }
}

ModelData BuildFish() {
  ModelData model;
  ModelMaterialData skin;
  skin.texture = "fish.tga";
  skin.diffuse = {0.9f, 0.9f, 0.9f};
  skin.specular = {0.6f, 0.6f, 0.6f};
  model.materials = {skin};
  model.bones = {"head", "body", "tail"};
  ModelMeshData mesh;
  mesh.name = "fish";
  mesh.material = 0;
  // A spindle from the tail (x = -1) to the head (x = 1), flattened sideways, plus a tail fin.
  const int rings = 16, sides = 12;
  auto radius = [](double t) { return 0.22 * std::pow(std::sin(kPi * std::min(1.0, std::max(0.0, t))), 0.8) + 0.015; };
  auto weightsAt = [](double x, ModelMeshData& m, V3 p, V3 n) {
    // Each point follows the two spine bones around it.
    std::vector<ModelLink> pl, nl;
    for (int b = 0; b < 3; ++b) {
      double w;
      if (x >= kSpine[0]) {
        w = b == 0 ? 1 : 0;
      } else if (x <= kSpine[2]) {
        w = b == 2 ? 1 : 0;
      } else {
        const int seg = x >= kSpine[1] ? 0 : 1;
        const double t = (kSpine[seg] - x) / (kSpine[seg] - kSpine[seg + 1]);
        w = b == seg ? 1 - t : (b == seg + 1 ? t : 0);
      }
      if (w <= 0) continue;
      pl.push_back({b, static_cast<float>(w), Make(p[0] - kSpine[b], p[1], p[2])});
      nl.push_back({b, static_cast<float>(w), n});
    }
    m.positionLinks.push_back(pl);
    m.normalLinks.push_back(nl);
  };
  std::vector<std::vector<int>> ring(rings + 1);
  for (int j = 0; j <= rings; ++j) {
    const double t = static_cast<double>(j) / rings;  // 0 tail .. 1 head
    const double x = -1 + 2 * t;
    const double r = radius(t * 0.92 + 0.04);
    for (int i = 0; i <= sides; ++i) {
      const double a = 2 * kPi * i / sides;
      // Deeper than wide, but round enough to show a back from above.
      const V3 p = Make(x, std::cos(a) * r * 1.25, std::sin(a) * r * 0.8);
      const V3 n = Normalise(Make(0.0, std::cos(a) / 1.25, std::sin(a) / 0.8));
      ring[j].push_back(mesh.Vertex(p, n, {static_cast<float>(t * 0.75), static_cast<float>(0.5 - 0.48 * std::cos(a))}));
      weightsAt(x, mesh, p, n);
    }
  }
  for (int j = 0; j < rings; ++j) {
    for (int i = 0; i < sides; ++i) {
      const double a = 2 * kPi * (i + 0.5) / sides;
      mesh.Quad(ring[j][i], ring[j][i + 1], ring[j + 1][i + 1], ring[j + 1][i], Make(0, std::cos(a), std::sin(a)), false);
    }
  }
  // The tail fin: a two-sided card behind the body, on the fin part of the texture.
  const V3 side{0, 0, 1};
  const V3 fin[4] = {Make(-0.95, -0.05, 0), Make(-0.95, 0.05, 0), Make(-1.35, 0.32, 0), Make(-1.35, -0.32, 0)};
  const float finUv[4][2] = {{0.78f, 0.45f}, {0.78f, 0.55f}, {0.99f, 0.05f}, {0.99f, 0.95f}};
  const int first = static_cast<int>(mesh.positions.size());
  for (int i = 0; i < 4; ++i) {
    mesh.Vertex(fin[i], side, {finUv[i][0], finUv[i][1]});
    weightsAt(fin[i][0], mesh, fin[i], side);
  }
  mesh.Quad(first, first + 1, first + 2, first + 3, side, true);
  AddFishFins(mesh, weightsAt);
  model.meshes = {mesh};
  return model;
}

FileBytes FishAnimation(int length) {
  // A travelling wave down the spine: each bone turns about y a little more and a little later
  // than the one before, and sits where the turned bone before it puts it.
  const int keys = 12;
  const int step = length / keys;
  std::vector<BoneKeys> bones(3);
  const double amplitude[3] = {0.06, 0.16, 0.38};
  for (int k = 0; k <= keys; ++k) {
    const double phase = 2 * kPi * k / keys;
    double x = kSpine[0], z = 0, heading = 0;
    for (int b = 0; b < 3; ++b) {
      const double turn = amplitude[b] * std::sin(phase - 0.9 * b);
      if (b > 0) {
        const double segment = kSpine[b - 1] - kSpine[b];
        x -= segment * std::cos(heading);
        z += segment * std::sin(heading);
      }
      heading = turn;
      bones[b].positions.push_back(Make(x, 0, z));
      bones[b].rotations.push_back(AxisAngle({0, 1, 0}, turn));
    }
  }
  return WriteAnimationFile(length, step, bones);
}
