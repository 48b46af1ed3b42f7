#include "models_shapes.h"

#include <algorithm>
#include <cmath>

#include "models_textures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
using V3 = std::array<float, 3>;

V3 Make(double x, double y, double z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}
V3 Normalise(V3 v) {
  const double l = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
  return l > 0 ? Make(v[0] / l, v[1] / l, v[2] / l) : V3{0, 1, 0};
}

// A tapered, gently bent tube from y0 to y1 with `sides` faces around (a bough), its bark from
// the tiling rows of the texture.
void AddTube(ModelMeshData& mesh, RandomStream& rnd, int sides, int rings, double y0, double y1,
             double r0, double r1, double bend, double uRepeat) {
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
      ring[j].push_back(mesh.Vertex(
          Make(x, y, z), Make(std::cos(a), 0.15, std::sin(a)),
          {static_cast<float>(uRepeat * i / sides), static_cast<float>(kBarkCollarV * (1 - t))}));
    }
  }
  for (int j = 0; j < rings; ++j) {
    for (int i = 0; i < sides; ++i) {
      const double a = 2 * kPi * (i + 0.5) / sides;
      mesh.Quad(ring[j][i], ring[j][i + 1], ring[j + 1][i + 1], ring[j + 1][i],
                Make(std::cos(a), 0, std::sin(a)), false);
    }
  }
}

// A trunk from below the ground (y0) to y1 that flares into the ground: its radius swells
// toward the foot and roots stand out of it as buttresses. The collar of the bark texture
// (darkened by the ground's occlusion) runs from the ground up to `collar`; above, the bark's
// tiling rows repeat up the trunk, each repeat starting on a ring of its own.
void AddFlaredTrunk(ModelMeshData& mesh, RandomStream& rnd, int sides, double y0, double y1,
                    double r0, double r1, double bend, double collar, double flare, int roots) {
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
    return base * (1 + flare * swell * (0.55 + 0.9 * buttress)) *
           (1.0 + 0.05 * std::sin(3 * a + 5 * t + bendAngle));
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
      above[j].push_back(rings[j].vAbove == rings[j].vBelow
                             ? below[j].back()
                             : mesh.Vertex(p, n, {u, static_cast<float>(rings[j].vAbove)}));
    }
  }
  for (std::size_t j = 0; j + 1 < rings.size(); ++j)
    for (int i = 0; i < sides; ++i) {
      const double a = 2 * kPi * (i + 0.5) / sides;
      mesh.Quad(above[j][i], above[j][i + 1], below[j + 1][i + 1], below[j + 1][i],
                Make(std::cos(a), 0, std::sin(a)), false);
    }
}

// Leaf cards scattered through an ellipsoid crown, each facing roughly outward and drawn from
// both sides, with normals pointing away from the crown's centre so light falls on the sunny
// side. A card takes one of the leaf texture's four sprays by where it sits: deep inside and
// low down the shaded spray, high on the outside the sunlit one.
// `maxTilt` bounds how far a card leans out of upright (a low bush seen from eye height wants
// its cards upright, or they show edge-on as streaks); `lightBias` shifts every card toward
// the sunlit sprays.
void AddLeafCards(ModelMeshData& mesh, RandomStream& rnd, int cards, double cx, double cy,
                  double cz, double rx, double ry, double rz, double cardSize, double maxTilt = 0.9,
                  double lightBias = 0) {
  for (int k = 0; k < cards; ++k) {
    // Points spread evenly over the sphere (golden-angle spiral), then jittered; one card in
    // five fills the inside.
    const double v = (k + 0.5) / cards;
    const double phi = std::acos(1 - 2 * v);
    const double theta = k * 2.399963229728653 + rnd.Range(-0.3, 0.3);
    const bool inner = k % 5 == 4;
    const double depth = inner ? rnd.Range(0.2, 0.55) : rnd.Range(0.55, 1.0);
    const V3 dir =
        Make(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
    const double px = cx + dir[0] * rx * depth, py = cy + dir[1] * ry * depth,
                 pz = cz + dir[2] * rz * depth;
    if (py < cy - ry * 0.75) continue;  // no cards hanging below the crown
    const double s = cardSize * rnd.Range(0.75, 1.25) * (inner ? 1.2 : 1.0);
    // Card axes: one horizontal across the outward direction, one tilted upward.
    const double yaw = std::atan2(dir[2], dir[0]) + kPi / 2 + rnd.Range(-0.4, 0.4);
    const V3 across = Make(std::cos(yaw) * s, 0, std::sin(yaw) * s);
    const double tilt = rnd.Range(0.2, 0.9) * maxTilt / 0.9;
    const V3 up = Make(dir[0] * s * tilt, s * (1 - 0.5 * tilt), dir[2] * s * tilt);
    const V3 n = Normalise(Make(px - cx, (py - cy) * 0.7 + 0.6 * ry, pz - cz));
    const double light =
        0.6 * (depth - 0.2) / 0.8 + 0.4 * (dir[1] + 1) / 2 + rnd.Range(-0.12, 0.12) + lightBias;
    const int spray = std::clamp(static_cast<int>(light * 4), 0, 3);
    const float u0 = 0.25f * spray;
    const int a = mesh.Vertex(
        Make(px - across[0] - up[0], py - across[1] - up[1], pz - across[2] - up[2]), n, {u0, 1});
    const int b =
        mesh.Vertex(Make(px + across[0] - up[0], py + across[1] - up[1], pz + across[2] - up[2]), n,
                    {u0 + 0.25f, 1});
    const int c =
        mesh.Vertex(Make(px + across[0] + up[0], py + across[1] + up[1], pz + across[2] + up[2]), n,
                    {u0 + 0.25f, 0});
    const int d = mesh.Vertex(
        Make(px - across[0] + up[0], py - across[1] + up[1], pz - across[2] + up[2]), n, {u0, 0});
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
  AddFlaredTrunk(trunk, rnd, 12, -0.6, trunkTop, 0.36 + 0.07 * variant, 0.12, rnd.Range(0.2, 0.7),
                 1.3, 0.9, 4 + variant % 2);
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
    for (size_t i = 0; i < bough.positions.size(); ++i)
      trunk.Vertex(bough.positions[i], bough.normals[i], bough.uvs[i]);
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
  AddLeafCards(crown, rnd, 190, 0, crownBase + crownHeight * 0.5, 0, radius, crownHeight * 0.5,
               radius * rnd.Range(0.85, 1.1), 1.15);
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
    rim.push_back(cut.Vertex(
        Make(std::cos(a) * 0.6, topY + 0.03 * std::sin(5 * a), std::sin(a) * 0.52), {0, 1, 0},
        {static_cast<float>(0.5 + 0.47 * std::cos(a)),
         static_cast<float>(0.5 + 0.47 * std::sin(a))}));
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
  const double sx = rnd.Range(1.0, 1.5), sy = rnd.Range(0.55, 0.8) - 0.05 * variant,
               sz = rnd.Range(0.8, 1.2);
  double bumps[4];
  for (double& b : bumps) b = rnd.Range(0, 2 * kPi);
  std::vector<std::vector<int>> grid(lat + 1);
  for (int j = 0; j <= lat; ++j) {
    const double phi = kPi * j / lat;
    for (int i = 0; i <= lon; ++i) {
      const double theta = 2 * kPi * i / lon;
      const V3 d =
          Make(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      const double dent =
          1.0 + 0.12 * std::sin(3 * theta + bumps[0]) * std::sin(2 * phi + bumps[1]) +
          0.07 * std::sin(5 * theta + bumps[2] + 3 * phi) + 0.05 * std::cos(7 * phi + bumps[3]);
      const double flat = d[1] < -0.3 ? 0.6 : 1.0;  // a flatter underside to sit on
      const V3 p = Make(d[0] * sx * dent, d[1] * sy * dent * flat, d[2] * sz * dent);
      grid[j].push_back(
          mesh.Vertex(p, Normalise(Make(d[0] / sx, d[1] / sy, d[2] / sz)),
                      {static_cast<float>(3.0 * i / lon), static_cast<float>(1.5 * j / lat)}));
    }
  }
  for (int j = 0; j < lat; ++j) {
    for (int i = 0; i < lon; ++i) {
      const double phi = kPi * (j + 0.5) / lat, theta = 2 * kPi * (i + 0.5) / lon;
      const V3 out =
          Make(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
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
// The wings' angle above level at rest, so the model has height; the beat turns them from here.
constexpr double kWingRest = 0.3;

// The fore and the hind wing on one side, each a two-sided card covering its piece of the wing
// texture (whose alpha draws the outline). The hind wing lies a hair under the fore wing where
// they overlap, as on the insect, so the two never fight for the same depth.
void AddWings(ModelMeshData& mesh, double side, int bone) {
  const double c = std::cos(kWingRest), s = std::sin(kWingRest);
  const V3 up = Make(0, c, -side * s);
  for (const TexturePiece* piece : {&kForeWing, &kHindWing}) {
    const double below = piece == &kHindWing ? 0.006 : 0.0;
    auto point = [&](double x, double out) {
      return Make(x, out * s - below * up[1], side * out * c - below * up[2]);
    };
    const int first = static_cast<int>(mesh.positions.size());
    const double corner[4][2] = {{piece->x0, piece->y0},
                                 {piece->x1, piece->y0},
                                 {piece->x1, piece->y1},
                                 {piece->x0, piece->y1}};
    for (const auto& k : corner) {
      const V3 p = point(k[0], k[1]);
      mesh.Vertex(p, up, {static_cast<float>(piece->U(k[0])), static_cast<float>(piece->V(k[1]))});
      mesh.positionLinks.push_back({{bone, 1.0f, p}});
      mesh.normalLinks.push_back({{bone, 1.0f, up}});
    }
    mesh.Quad(first, first + 1, first + 2, first + 3, up, true);
  }
}

// The body's radius along x: a round head, a stout thorax carrying the wings and a long
// abdomen tapering to the tail.
double BodyRadius(double x) {
  auto lobe = [x](double centre, double half, double radius) {
    const double d = (x - centre) / half;
    return d * d < 1 ? radius * std::sqrt(1 - d * d) : 0.0;
  };
  return std::max({lobe(0.318, 0.042, 0.04), lobe(0.16, 0.115, 0.058),
                   lobe(-0.075, 0.365, 0.042) * (0.75 + 0.25 * Clamp01((x + 0.44) / 0.3))});
}

// A thin tube from `from` to `to` swelling into a club at its end: an antenna.
void AddAntenna(ModelMeshData& mesh, V3 from, V3 to) {
  const int sides = 4, rings = 6;
  const V3 along = Normalise(Make(to[0] - from[0], to[1] - from[1], to[2] - from[2]));
  const V3 a = Normalise(Make(-along[1], along[0], 0)),
           b = Make(along[1] * a[2] - along[2] * a[1], along[2] * a[0] - along[0] * a[2],
                    along[0] * a[1] - along[1] * a[0]);
  std::vector<std::vector<int>> ring(rings + 1);
  for (int j = 0; j <= rings; ++j) {
    const double t = static_cast<double>(j) / rings;
    const double r = j == rings ? 0.002 : 0.0055 + 0.009 * SmoothStep(0.7, 0.9, t);
    for (int i = 0; i <= sides; ++i) {
      const double ang = 2 * kPi * i / sides;
      const V3 n = Make(a[0] * std::cos(ang) + b[0] * std::sin(ang),
                        a[1] * std::cos(ang) + b[1] * std::sin(ang),
                        a[2] * std::cos(ang) + b[2] * std::sin(ang));
      const V3 p = Make(from[0] + (to[0] - from[0]) * t + n[0] * r,
                        from[1] + (to[1] - from[1]) * t + n[1] * r,
                        from[2] + (to[2] - from[2]) * t + n[2] * r);
      const float v = static_cast<float>(kButterflyBodyV0 + (kButterflyBodyV1 - kButterflyBodyV0) *
                                                                (0.3 + 0.4 * i / sides));
      ring[j].push_back(mesh.Vertex(p, n, {0.97f, v}));
      mesh.positionLinks.push_back({{kBody, 1.0f, p}});
      mesh.normalLinks.push_back({{kBody, 1.0f, n}});
    }
  }
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < sides; ++i) {
      const double ang = 2 * kPi * (i + 0.5) / sides;
      const V3 out = Make(a[0] * std::cos(ang) + b[0] * std::sin(ang),
                          a[1] * std::cos(ang) + b[1] * std::sin(ang),
                          a[2] * std::cos(ang) + b[2] * std::sin(ang));
      mesh.Quad(ring[j][i], ring[j][i + 1], ring[j + 1][i + 1], ring[j + 1][i], out, false);
    }
}

std::array<float, 4> AxisAngle(V3 axis, double angle) {
  const double s = std::sin(angle / 2);
  return {static_cast<float>(axis[0] * s), static_cast<float>(axis[1] * s),
          static_cast<float>(axis[2] * s), static_cast<float>(std::cos(angle / 2))};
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
  // A body of revolution along x on the texture's body strip, hanging just under the wings' hinge.
  const int rings = 32, sides = 10;
  const double drop = -0.02;
  std::vector<std::vector<int>> ring(rings + 1);
  for (int j = 0; j <= rings; ++j) {
    const double t = static_cast<double>(j) / rings;
    const double x =
        kButterflyTail + (kButterflyHead - kButterflyTail) * (0.5 - 0.5 * std::cos(kPi * t));
    const double r = BodyRadius(x), slope = (BodyRadius(x + 0.004) - BodyRadius(x - 0.004)) / 0.008;
    for (int i = 0; i <= sides; ++i) {
      const double a = 2 * kPi * i / sides;
      const V3 p = Make(x, drop + std::cos(a) * r * 1.05, std::sin(a) * r);
      const V3 n = Normalise(Make(-std::clamp(slope, -3.0, 3.0), std::cos(a), std::sin(a)));
      const double v = kButterflyBodyV0 + (kButterflyBodyV1 - kButterflyBodyV0) *
                                              (0.04 + 0.92 * (0.5 - 0.5 * std::cos(a)));
      ring[j].push_back(
          body.Vertex(p, n,
                      {static_cast<float>((x - kButterflyTail) / (kButterflyHead - kButterflyTail)),
                       static_cast<float>(v)}));
      body.positionLinks.push_back({{kBody, 1.0f, p}});
      body.normalLinks.push_back({{kBody, 1.0f, n}});
    }
  }
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < sides; ++i) {
      const double a = 2 * kPi * (i + 0.5) / sides;
      body.Quad(ring[j][i], ring[j][i + 1], ring[j + 1][i + 1], ring[j + 1][i],
                Make(0, std::cos(a), std::sin(a)), false);
    }
  // Clubbed antennae from the top of the head, forward and apart.
  for (double side : {1.0, -1.0})
    AddAntenna(body, Make(0.33, drop + 0.025, side * 0.014), Make(0.6, drop + 0.17, side * 0.13));
  ModelMeshData wingMesh;
  wingMesh.name = "wings";
  wingMesh.material = 0;
  AddWings(wingMesh, 1.0, kLeftWing);
  AddWings(wingMesh, -1.0, kRightWing);
  model.meshes = {body, wingMesh};
  return model;
}

FileBytes ButterflyAnimation(int length) {
  // A flight of three quick beats, then a glide on wings held in a shallow V: the wings swing
  // from below level up to nearly closed overhead, the body bobbing against them. Keys every 5
  // ticks (a twentieth of a second).
  const int step = 5, keys = length / step;
  constexpr double kBeats = 3, kBeating = 0.6;  // the share of the cycle spent beating
  std::vector<BoneKeys> bones(3);
  for (int k = 0; k <= keys; ++k) {
    const double f = static_cast<double>(k) / keys;
    double wing, bob, pitch;
    if (f < kBeating) {
      const double phase = 2 * kPi * kBeats * f / kBeating;
      wing = 0.15 + 0.9 * std::sin(phase);
      bob = -0.05 * std::sin(phase);
      pitch = 0.06 * std::sin(phase);
    } else {
      const double g = (f - kBeating) / (1 - kBeating);
      wing = 0.15 + 0.05 * std::sin(2 * kPi * g);
      bob = -0.04 * std::sin(kPi * g);
      pitch = 0;
    }
    bones[kBody].positions.push_back(Make(0, bob, 0));
    bones[kBody].rotations.push_back(AxisAngle({0, 0, 1}, pitch));
    for (int side : {kLeftWing, kRightWing}) {
      const double angle = side == kLeftWing ? -wing : wing;  // both wings rise together
      bones[side].positions.push_back(Make(0, bob, 0));
      bones[side].rotations.push_back(AxisAngle({1, 0, 0}, angle));
    }
  }
  return WriteAnimationFile(keys * step, step, bones);
}

namespace {

// The fish's spine: bone origins along x, head first.
constexpr double kSpine[3] = {0.35, -0.25, -0.75};

}  // namespace

// A fin: a two-sided parallelogram from its root edge (rootFront to rootBack) out by `reach`,
// covering its piece of the skin texture (whose alpha draws the fin's outline), following the
// spine like the body around it.
template <typename Weights>
void AddFin(ModelMeshData& mesh, Weights& weightsAt, const TexturePiece& piece, V3 rootFront,
            V3 rootBack, V3 reach) {
  const V3 corner[4] = {
      rootFront, rootBack,
      Make(rootBack[0] + reach[0], rootBack[1] + reach[1], rootBack[2] + reach[2]),
      Make(rootFront[0] + reach[0], rootFront[1] + reach[1], rootFront[2] + reach[2])};
  const float uv[4][2] = {{float(piece.u0), float(piece.v0)},
                          {float(piece.u0), float(piece.v1)},
                          {float(piece.u1), float(piece.v1)},
                          {float(piece.u1), float(piece.v0)}};
  const V3 e1 =
      Make(rootBack[0] - rootFront[0], rootBack[1] - rootFront[1], rootBack[2] - rootFront[2]);
  V3 normal =
      Normalise(Make(e1[1] * reach[2] - e1[2] * reach[1], e1[2] * reach[0] - e1[0] * reach[2],
                     e1[0] * reach[1] - e1[1] * reach[0]));
  if (normal[1] + normal[2] < 0) normal = Make(-normal[0], -normal[1], -normal[2]);
  const int first = static_cast<int>(mesh.positions.size());
  for (int i = 0; i < 4; ++i) {
    mesh.Vertex(corner[i], normal, {uv[i][0], uv[i][1]});
    weightsAt(corner[i][0], mesh, corner[i], normal);
  }
  mesh.Quad(first, first + 1, first + 2, first + 3, normal, true);
}

// The fish's half height and half width along the body, t from the tail (0) to the head (1):
// deepest a little ahead of the middle, a slim wrist before the tail, a blunt snout.
double FishDepth(double t) {
  const double k = t < 0.58 ? 0.5 * t / 0.58 : 0.5 + 0.5 * (t - 0.58) / 0.42;
  return 0.032 + 0.24 * std::pow(std::sin(kPi * Clamp01(k)), k > 0.5 ? 0.45 : 0.85);
}
double FishWidth(double t) { return 0.68 * FishDepth(t); }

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
  // A spindle from the tail (x = -1) to the head (x = 1), flattened sideways, with its fins.
  const int rings = 22, sides = 14;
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
    const double h = FishDepth(t), w = FishWidth(t);
    const double dh =
        (FishDepth(std::min(1.0, t + 0.01)) - FishDepth(std::max(0.0, t - 0.01))) / 0.04;
    for (int i = 0; i <= sides; ++i) {
      const double a = 2 * kPi * i / sides;
      // The back arches a little more than the belly.
      const double lift = std::cos(a) > 0 ? 1.05 : 0.95;
      const V3 p = Make(x, std::cos(a) * h * lift, std::sin(a) * w);
      const V3 round = Normalise(Make(0, std::cos(a) / (h * lift), std::sin(a) / w));
      const V3 n = Normalise(Make(-dh, round[1], round[2]));
      ring[j].push_back(mesh.Vertex(
          p, n,
          {static_cast<float>(t * kFishBodyU), static_cast<float>(0.5 - 0.48 * std::cos(a))}));
      weightsAt(x, mesh, p, n);
    }
  }
  for (int j = 0; j < rings; ++j) {
    for (int i = 0; i < sides; ++i) {
      const double a = 2 * kPi * (i + 0.5) / sides;
      mesh.Quad(ring[j][i], ring[j][i + 1], ring[j + 1][i + 1], ring[j + 1][i],
                Make(0, std::cos(a), std::sin(a)), false);
    }
  }
  // The forked tail, upright behind the wrist.
  AddFin(mesh, weightsAt, kFishTailFin, Make(-0.93, 0.34, 0), Make(-0.93, -0.34, 0),
         Make(-0.44, 0, 0));
  // The dorsal fin on the back, raked toward the tail, and a small adipose fin behind it.
  AddFin(mesh, weightsAt, kFishDorsalFin, Make(0.2, 0.22, 0), Make(-0.2, 0.22, 0),
         Make(-0.1, 0.17, 0));
  AddFin(mesh, weightsAt, kFishAnalFin, Make(-0.6, 0.12, 0), Make(-0.7, 0.1, 0),
         Make(-0.05, 0.09, 0));
  // Pectoral fins spread out low behind the head, pelvic fins under the belly, the anal fin
  // upright under the rear of the body.
  for (double side : {1.0, -1.0}) {
    AddFin(mesh, weightsAt, kFishPairedFin, Make(0.62, -0.13, side * 0.1),
           Make(0.46, -0.15, side * 0.1), Make(-0.22, -0.1, side * 0.26));
    AddFin(mesh, weightsAt, kFishPairedFin, Make(-0.02, -0.2, side * 0.05),
           Make(-0.14, -0.2, side * 0.05), Make(-0.12, -0.1, side * 0.07));
  }
  AddFin(mesh, weightsAt, kFishAnalFin, Make(-0.42, -0.15, 0), Make(-0.66, -0.1, 0),
         Make(-0.08, -0.14, 0));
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
