#include "models_textures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "noise.h"
#include "random_stream.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Draws a filled ellipse with soft edges (supersampled pictures only need a one-pixel ramp).
void Ellipse(Image& img, double cx, double cy, double rx, double ry, double angle,
             const Colour& c) {
  const double ca = std::cos(angle), sa = std::sin(angle);
  const int x0 = std::max(0, static_cast<int>(cx - std::max(rx, ry) - 2));
  const int x1 = std::min(img.Width() - 1, static_cast<int>(cx + std::max(rx, ry) + 2));
  const int y0 = std::max(0, static_cast<int>(cy - std::max(rx, ry) - 2));
  const int y1 = std::min(img.Height() - 1, static_cast<int>(cy + std::max(rx, ry) + 2));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
      const double d = std::sqrt(u * u + v * v);
      const double edge = std::min(rx, ry);
      const double k = Clamp01((1.0 - d) * edge + 0.5);
      if (k > 0) img.BlendOver(x, y, c, k);
    }
  }
}

void Line(Image& img, double x0, double y0, double x1, double y1, double width, const Colour& c) {
  const double len = std::hypot(x1 - x0, y1 - y0);
  const int steps = std::max(2, static_cast<int>(len));
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    Ellipse(img, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width, width, 0, c);
  }
}

Image Finish(const Image& big, int factor) {
  Image small = big.Downscaled(factor);
  small.BleedIntoTransparent();
  return small;
}

}  // namespace

Image PaintBark(unsigned long long seed) {
  // Rows 0..383 tile up the trunk (the noise repeats every 384 rows); rows 384..511 are the
  // collar where the trunk meets the ground: the same bark running on, darkened by the
  // ground's occlusion toward the bottom and tinted by soil and moss.
  Noise noise(seed);
  const int W = 256, H = 512, kTile = kBarkTileRows;
  Image img(W, H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const double u = x / static_cast<double>(W), v = (y % kTile) / static_cast<double>(kTile);
      // Vertical furrows: stretched noise, tileable in both directions.
      const double ridges = noise.Fractal2(u * 12, v * 4, 4, 0.55, 12, 4);
      const double fine = noise.Fractal2(u * 48, v * 36, 3, 0.5, 48, 36);
      const double plates = noise.Fractal2(u * 6 + 3, v * 8, 3, 0.5, 6, 8);
      const double furrow = SmoothStep(-0.15, 0.35, ridges);
      const Colour dark{0.15, 0.12, 0.1}, light{0.47, 0.41, 0.34};
      Colour c = Mix(dark, light, Clamp01(furrow * 0.75 + 0.2 + 0.15 * fine + 0.1 * plates));
      const double moss = SmoothStep(0.35, 0.7, noise.Fractal2(u * 4 + 7, v * 4, 3, 0.5, 4, 4));
      c = Mix(c, Colour{0.29, 0.35, 0.2}, moss * 0.4 * (1 - furrow));
      if (y >= kTile) {
        const double down =
            (y - kTile) / static_cast<double>(H - 1 - kTile);  // 0 .. 1 at the ground
        c = Mix(c, Colour{0.25, 0.3, 0.17}, 0.35 * SmoothStep(0.3, 0.9, down) * (0.5 + 0.5 * moss));
        c = Mix(c, Colour{0.2, 0.16, 0.12}, 0.3 * SmoothStep(0.7, 1.0, down));
        c = Scale(c, 1.0 - 0.55 * std::pow(down, 1.6));
      }
      img.At(x, y) = c;
    }
  }
  return img;
}

Image PaintEndGrain(unsigned long long seed) {
  // The cut face of the stump: growth rings around a dark heart, cracks out from it, and a
  // rim of bark.
  Noise noise(seed);
  const int S = 128;
  Image img(S, S);
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      const double dx = (x + 0.5) / S * 2 - 1, dy = (y + 0.5) / S * 2 - 1;
      const double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
      const double wobble = 0.04 * noise.Fractal2(std::cos(a) * 2 + 5, std::sin(a) * 2 + 5, 3);
      const double rings = 0.5 + 0.5 * std::sin((r + wobble) * 70);
      Colour c = Mix(Colour{0.62, 0.5, 0.36}, Colour{0.5, 0.38, 0.26}, rings * 0.7);
      c = Mix(Colour{0.36, 0.26, 0.18}, c, SmoothStep(0.0, 0.15, r));
      const double crack = std::fabs(noise.Fractal2(a * 3 + 11, r * 2, 2));
      if (crack < 0.03 && r > 0.12 && r < 0.85) c = Scale(c, 0.55);
      if (r > 0.88) c = Mix(c, Colour{0.24, 0.19, 0.14}, SmoothStep(0.88, 0.93, r));
      c = Scale(c, 0.92 + 0.1 * noise.Fractal2(dx * 8, dy * 8, 2));
      img.At(x, y) = c;
    }
  return img;
}

Image PaintStone(unsigned long long seed) {
  Noise noise(seed);
  Image img(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const double u = x / 256.0, v = y / 256.0;
      const double base = noise.Fractal2(u * 6, v * 6, 5, 0.55, 6, 6);
      const double grain = noise.Fractal2(u * 40, v * 40, 2, 0.5, 40, 40);
      const double crack = std::fabs(noise.Fractal2(u * 5 + 3, v * 5, 3, 0.5, 5, 5));
      Colour c = Mix(Colour{0.34, 0.33, 0.31}, Colour{0.62, 0.6, 0.56},
                     Clamp01(0.5 + 0.45 * base + 0.12 * grain));
      c = Scale(c, 1.0 - 0.35 * (1 - SmoothStep(0.0, 0.04, crack)));
      const double lichen =
          SmoothStep(0.45, 0.75, noise.Fractal2(u * 8 + 11, v * 8 + 5, 3, 0.5, 8, 8));
      c = Mix(c, Colour{0.52, 0.55, 0.33}, lichen * 0.5);
      img.At(x, y) = c;
    }
  }
  return img;
}

Image PaintLeafSprays(unsigned long long seed, int variant) {
  // Four sprays side by side, one in each quarter of u, from the shaded inside of a crown to
  // its sunlit outside: a twig with leaves fanning out, each leaf a little translucent at its
  // edge. Drawn at four times the size and scaled down.
  RandomStream rnd(seed);
  const int factor = 4;
  const double kW = kLeafSprayWidth;
  Image big(512 * factor, 128 * factor, Colour{0.2, 0.3, 0.15, 0.0});
  const Colour twig{0.25, 0.2, 0.13, 1};
  const Colour greens[2][4] = {
      {{0.15, 0.26, 0.15, 1}, {0.19, 0.32, 0.15, 1}, {0.25, 0.39, 0.18, 1}, {0.35, 0.47, 0.22, 1}},
      {{0.17, 0.27, 0.13, 1}, {0.22, 0.34, 0.16, 1}, {0.29, 0.42, 0.19, 1}, {0.4, 0.5, 0.24, 1}}};
  for (int spray = 0; spray < 4; ++spray) {
    const double ox = (spray * kW + kW / 2) * factor, oy = 125.0 * factor;
    const double topX = ox + rnd.Range(-20, 20) * factor, topY = 8.0 * factor;
    Line(big, ox, oy, topX, topY, 1.8 * factor, twig);
    const Colour base = greens[variant % 2][spray];
    for (int leaf = 0; leaf < 44; ++leaf) {
      const double t = rnd.Range(0.05, 1.0);
      const double bx = ox + (topX - ox) * t, by = oy + (topY - oy) * t;
      const double side = rnd.Below(2) ? 1 : -1;
      const double angle = -kPi / 2 + side * rnd.Range(0.5, 1.45);
      double length = rnd.Range(18, 30) * factor * (1.1 - 0.4 * t);
      // Each spray keeps to its own quarter: a leaf reaching past it is shortened.
      const double room =
          side > 0 ? (spray + 1) * kW * factor - 4 * factor - bx : bx - (spray * kW + 4) * factor;
      length = std::min(length, room / std::max(0.2, std::fabs(std::cos(angle))));
      const double lx = bx + std::cos(angle) * length * 0.55,
                   ly = by + std::sin(angle) * length * 0.55;
      const double shade = rnd.Range(-0.1, 0.1);
      Colour c{base.r * (1 + shade), base.g * (1 + shade), base.b * (1 + shade * 0.5), 1};
      if (rnd.Unit() < 0.15) c = Scale(c, 1.2);  // leaves catching the light
      Line(big, bx, by, lx, ly, 0.8 * factor, twig);
      Colour rim = c;
      rim.a = 0.85;
      Ellipse(big, lx, ly, length * 0.5, length * 0.22, angle, rim);
      Ellipse(big, lx, ly, length * 0.42, length * 0.16, angle, c);
    }
  }
  return Finish(big, factor);
}

namespace {

using Point2 = std::array<double, 2>;

// A closed, smooth outline through control points (a Catmull-Rom curve sampled into a
// polygon): wings and fins are painted from their distance to it, so every edge is soft by the
// same number of texels whatever the shape.
class Outline {
 public:
  explicit Outline(const std::vector<Point2>& controls, int perSegment = 12) {
    const int n = static_cast<int>(controls.size());
    for (int i = 0; i < n; ++i) {
      const Point2& p0 = controls[static_cast<size_t>((i + n - 1) % n)];
      const Point2& p1 = controls[static_cast<size_t>(i)];
      const Point2& p2 = controls[static_cast<size_t>((i + 1) % n)];
      const Point2& p3 = controls[static_cast<size_t>((i + 2) % n)];
      for (int k = 0; k < perSegment; ++k) {
        const double t = static_cast<double>(k) / perSegment, t2 = t * t, t3 = t2 * t;
        Point2 q;
        for (int c = 0; c < 2; ++c)
          q[c] = 0.5 * (2 * p1[c] + (p2[c] - p0[c]) * t +
                        (2 * p0[c] - 5 * p1[c] + 4 * p2[c] - p3[c]) * t2 +
                        (3 * p1[c] - p0[c] - 3 * p2[c] + p3[c]) * t3);
        points_.push_back(q);
      }
    }
    length_ = 0;
    for (size_t i = 0; i < points_.size(); ++i) {
      along_.push_back(length_);
      const Point2& a = points_[i];
      const Point2& b = points_[(i + 1) % points_.size()];
      length_ += std::hypot(b[0] - a[0], b[1] - a[1]);
    }
  }

  double Length() const { return length_; }

  // The distance to the outline, positive inside; `along` is where the nearest point lies, as
  // a length along the outline from its first control point.
  double SignedDistance(double x, double y, double* along = nullptr) const {
    double best = 1e30, where = 0;
    bool inside = false;
    const size_t n = points_.size();
    for (size_t i = 0; i < n; ++i) {
      const Point2& a = points_[i];
      const Point2& b = points_[(i + 1) % n];
      if ((a[1] > y) != (b[1] > y) && x < a[0] + (y - a[1]) / (b[1] - a[1]) * (b[0] - a[0]))
        inside = !inside;
      const double ex = b[0] - a[0], ey = b[1] - a[1];
      const double len2 = ex * ex + ey * ey;
      const double t = len2 > 0 ? Clamp01(((x - a[0]) * ex + (y - a[1]) * ey) / len2) : 0;
      const double d = std::hypot(x - a[0] - t * ex, y - a[1] - t * ey);
      if (d < best) best = d, where = along_[i] + t * std::sqrt(len2);
    }
    if (along) *along = where;
    return inside ? best : -best;
  }

  // How far from `from` the outline lies in the direction `angle` (its last crossing).
  double Reach(Point2 from, double angle) const {
    const double dx = std::cos(angle), dy = std::sin(angle);
    double far = 0;
    const size_t n = points_.size();
    for (size_t i = 0; i < n; ++i) {
      const Point2& a = points_[i];
      const Point2& b = points_[(i + 1) % n];
      const double ex = b[0] - a[0], ey = b[1] - a[1];
      const double den = dx * ey - dy * ex;
      if (std::fabs(den) < 1e-12) continue;
      const double wx = a[0] - from[0], wy = a[1] - from[1];
      const double t = (wx * ey - wy * ex) / den, s = (wx * dy - wy * dx) / den;
      if (t > 0 && s >= 0 && s <= 1) far = std::max(far, t);
    }
    return far;
  }

 private:
  std::vector<Point2> points_;
  std::vector<double> along_;
  double length_ = 0;
};

// Where a point lies on a wing, in the terms its pattern is drawn in.
struct WingPoint {
  double x, y;    // model units, y away from the body
  double edge;    // distance to the outline, positive inside
  double along;   // position along the outline (model units)
  double reach;   // 0 at the wing's root .. 1 at its outline, along the ray from the root
  double angle;   // radians from +x about the root
  double radius;  // distance from the root
  double far;     // distance from the root to the outline along the same ray
};

// The spot nearest to `p` of a row running along the outline `depth` inside it, one every
// `spacing`: returns the distance to its centre.
double RowSpot(const WingPoint& p, double depth, double spacing, double phase = 0.5) {
  const double k = std::floor(p.along / spacing - phase + 0.5) + phase;
  const double da = p.along - k * spacing;
  return std::hypot(da, p.edge - depth);
}

// Veins fanning out from the root: the distance (model units) to the nearest of `count` veins
// spread between `first` and `last` (radians), spreading a little more toward the outline.
double VeinDistance(const WingPoint& p, int count, double first, double last) {
  double best = 1e30;
  for (int i = 0; i < count; ++i) {
    const double a = first + (last - first) * i / (count - 1) +
                     0.3 * p.reach * p.reach * (i - (count - 1) * 0.5) / count;
    best = std::min(best, std::fabs(p.angle - a));
  }
  return best * p.radius;
}

// The veins of the fore and the hind wing.
double Veins(int wing, const WingPoint& p) {
  return wing == 0 ? VeinDistance(p, 9, 0.25, 2.3) : VeinDistance(p, 8, 1.3, 3.05);
}

Colour Dark(double k) { return Colour{0.06 * k, 0.05 * k, 0.045 * k, 1}; }

// The fore (wing 0) or hind (wing 1) wing's colour at `p` for each of the variants: a tawny
// wing with black veins and a black, white-spotted margin; a blue one darkening to its root with
// a narrow black margin and a white fringe, eyespots on the hind wing; a pale yellow one crossed
// by black bars with a broad black margin holding yellow crescents, a tail and an eyespot.
Colour WingColour(int variant, int wing, const WingPoint& p, double grain, double radiusToRoot) {
  const double reach = p.reach;
  const double outer = SmoothStep(0.35, 0.6, reach);  // margins belong to the outer edge
  Colour c;
  if (variant == 0) {
    c = Mix(Colour{0.45, 0.2, 0.06, 1}, Colour{0.92, 0.5, 0.1, 1}, SmoothStep(0.05, 0.45, reach));
    c = Mix(c, Colour{0.99, 0.68, 0.28, 1}, 0.55 * SmoothStep(0.55, 0.92, reach));
    const double vein = Veins(wing, p), width = 0.004 + 0.005 * reach;
    if (reach > 0.12) c = Mix(c, Dark(1), SmoothStep(width + 0.003, width, vein));
    // The bar closing the cell in the middle of the fore wing.
    if (wing == 0 && p.angle > 0.9 && p.angle < 1.6)
      c = Mix(c, Dark(1), SmoothStep(0.012, 0.006, std::fabs(reach - 0.5) * p.far));
    const double margin = (wing == 0 ? 0.075 : 0.065) * outer;
    c = Mix(c, Dark(1), SmoothStep(margin + 0.006, margin - 0.004, p.edge));
    if (wing == 0 && p.angle < 1.5) c = Mix(c, Dark(1), SmoothStep(0.6, 0.66, reach));
    if (outer > 0.5) {
      const double dots = std::min(RowSpot(p, 0.024, 0.045), RowSpot(p, 0.052, 0.06, 0.0));
      c = Mix(c, Colour{0.96, 0.94, 0.86, 1}, SmoothStep(0.011, 0.007, dots));
    }
    if (wing == 0) {
      // The pale spots across the black tip.
      for (int k = 0; k < 4; ++k) {
        const double a = 0.98 + 0.14 * k, r = 0.74 + 0.04 * (k % 2);
        if (std::hypot((p.angle - a) * p.radius, (reach - r) * p.far) < 0.022)
          c = Mix(Colour{0.99, 0.78, 0.42, 1}, Colour{0.98, 0.95, 0.88, 1}, k / 3.0);
      }
    }
  } else if (variant == 1) {
    c = Mix(Colour{0.09, 0.1, 0.3, 1}, Colour{0.2, 0.42, 0.9, 1}, SmoothStep(0.05, 0.5, reach));
    c = Mix(c, Colour{0.52, 0.76, 1.0, 1}, 0.6 * SmoothStep(0.55, 0.95, reach));
    const double vein = Veins(wing, p);
    if (reach > 0.3) c = Mix(c, Colour{0.06, 0.07, 0.2, 1}, 0.8 * SmoothStep(0.006, 0.003, vein));
    const double margin = 0.04 * outer;
    c = Mix(c, Dark(1.2), SmoothStep(margin + 0.006, margin - 0.004, p.edge));
    if (wing == 0 && std::hypot(p.angle - 1.15, (reach - 0.5) * 2.2) < 0.14)
      c = Mix(c, Dark(1), 0.85);
    if (outer > 0.5) {
      // The white fringe, broken where the veins meet the edge.
      const double fringe =
          SmoothStep(0.014, 0.008, p.edge) * (1 - 0.8 * SmoothStep(0.012, 0.005, vein));
      c = Mix(c, Colour{0.93, 0.94, 0.96, 1}, fringe);
      if (wing == 1 && p.angle > 1.6 && p.angle < 2.9) {
        const double eye = RowSpot(p, 0.075, 0.085);
        if (eye < 0.032)
          c = eye < 0.017
                  ? Dark(1)
                  : (eye < 0.021 ? Colour{0.55, 0.75, 0.95, 1} : Colour{0.96, 0.55, 0.14, 1});
      }
    }
  } else {
    c = Mix(Colour{0.97, 0.86, 0.4, 1}, Colour{0.99, 0.94, 0.66, 1}, SmoothStep(0.3, 0.9, reach));
    const double vein = Veins(wing, p);
    if (reach > 0.2) c = Mix(c, Dark(1), 0.9 * SmoothStep(0.007, 0.004, vein));
    if (wing == 0) {
      // Black bars from the leading edge inward, across the costa's direction.
      const double dx = 0.27, dy = 0.96;
      const double a = p.x * dx + p.y * dy, b = p.x * dy - p.y * dx;  // b grows toward the front
      const double bars[4][3] = {
          {0.18, 0.05, -0.3}, {0.36, 0.035, -0.16}, {0.52, 0.05, -0.22}, {0.68, 0.03, -0.1}};
      for (const auto& bar : bars)
        if (std::fabs(a - bar[0]) < bar[1] && b > bar[2]) c = Dark(1);
    }
    const double margin = (wing == 0 ? 0.11 : 0.12) * outer;
    c = Mix(c, Dark(1), SmoothStep(margin + 0.006, margin - 0.004, p.edge));
    if (outer > 0.5) {
      const double lunule = RowSpot(p, 0.03, 0.06);
      c = Mix(c, Colour{0.98, 0.88, 0.45, 1}, SmoothStep(0.015, 0.01, lunule));
      if (wing == 1) {
        const double blue = std::fabs(p.edge - 0.078);
        c = Mix(c, Colour{0.35, 0.5, 0.85, 1},
                0.8 * SmoothStep(0.014, 0.008, blue) *
                    SmoothStep(0.4, 0.2, std::fabs(std::sin(p.along / 0.06 * kPi))));
      }
    }
    if (wing == 1) {
      const double eye = std::hypot(p.x + 0.42, p.y - 0.2);
      if (eye < 0.055)
        c = eye < 0.022 ? Dark(1)
                        : (eye < 0.03 ? Colour{0.4, 0.55, 0.9, 1} : Colour{0.95, 0.42, 0.1, 1});
    }
  }
  // Furry and dark at the root, where the wing meets the body; faint scale sheen all over.
  c = Mix(c, Colour{0.2, 0.16, 0.12, 1},
          0.85 * SmoothStep(0.12, 0.03, radiusToRoot) * (variant == 2 ? 1.1 : 0.8));
  return Scale(c, 0.94 + 0.1 * grain);
}

std::vector<Point2> ForeWingOutline() {
  // From the root along the leading edge to the apex, back along the outer margin to the
  // trailing corner and in along the inner margin: a rounded triangle.
  return {{0.06, 0.02},  {0.22, 0.03},  {0.3, 0.24},   {0.36, 0.5},  {0.41, 0.76},
          {0.42, 0.91},  {0.37, 0.97},  {0.26, 0.94},  {0.12, 0.83}, {0.0, 0.7},
          {-0.08, 0.57}, {-0.11, 0.45}, {-0.06, 0.28}, {0.0, 0.12}};
}

std::vector<Point2> HindWingOutline(bool tail) {
  std::vector<Point2> o = {{0.13, 0.03},  {0.12, 0.2},  {0.08, 0.4},  {0.0, 0.56},
                           {-0.12, 0.66}, {-0.26, 0.7}, {-0.38, 0.66}};
  if (tail)
    o.insert(o.end(), {{-0.45, 0.63}, {-0.56, 0.69}, {-0.64, 0.71}, {-0.63, 0.64}, {-0.53, 0.55}});
  o.insert(o.end(), {{-0.47, 0.55},
                     {-0.52, 0.4},
                     {-0.52, 0.26},
                     {-0.47, 0.14},
                     {-0.36, 0.07},
                     {-0.2, 0.04},
                     {0.0, 0.02}});
  return o;
}

}  // namespace

Image PaintButterflyWings(unsigned long long seed, int variant) {
  // Painted at twice the size and scaled down; each texel of a wing finds its place on the wing
  // (its distance to the outline, its reach from the root) and takes its pattern from there. The
  // alpha falls from 1 to 0 across about two texels of the final picture at the outline.
  Noise noise(seed);
  const int factor = 2, size = 256 * factor;
  Image big(size, size, Colour{0.1, 0.08, 0.06, 0});
  const Outline fore(ForeWingOutline()), hind(HindWingOutline(variant == 2));
  const Point2 foreRoot{0.14, 0.02}, hindRoot{0.06, 0.03};
  const double soft = 2.2 / 256 / 0.74;  // two texels of the final picture, in model units
  for (int wing = 0; wing < 2; ++wing) {
    const TexturePiece& piece = wing == 0 ? kForeWing : kHindWing;
    const Outline& outline = wing == 0 ? fore : hind;
    const Point2 root = wing == 0 ? foreRoot : hindRoot;
    std::vector<double> reachAt(721);
    for (int i = 0; i <= 720; ++i)
      reachAt[static_cast<size_t>(i)] = outline.Reach(root, kPi * i / 360.0 - kPi);
    const int x0 = static_cast<int>(piece.u0 * size), x1 = static_cast<int>(piece.u1 * size);
    const int y0 = static_cast<int>(piece.v0 * size), y1 = static_cast<int>(piece.v1 * size);
    for (int py = y0; py < y1; ++py)
      for (int px = x0; px < x1; ++px) {
        WingPoint p;
        p.x = piece.X((px + 0.5) / size);
        p.y = piece.Y((py + 0.5) / size);
        p.edge = outline.SignedDistance(p.x, p.y, &p.along);
        const double dx = p.x - root[0], dy = p.y - root[1];
        p.radius = std::hypot(dx, dy);
        // Scalloped hind wings: the outline dips between the veins' ends.
        if (variant != 1 && wing == 1)
          p.edge -= 0.012 * (0.5 + 0.5 * std::cos(p.along / 0.06 * 2 * kPi)) *
                    SmoothStep(0.2, 0.4, p.radius);
        const double alpha = Clamp01(0.5 + p.edge / soft);
        if (alpha <= 0) continue;
        p.angle = std::atan2(dy, dx);
        p.far = reachAt[static_cast<size_t>(
            std::clamp(static_cast<int>((p.angle + kPi) / kPi * 360.0 + 0.5), 0, 720))];
        p.reach = p.far > 0 ? std::min(1.0, p.radius / p.far) : 1.0;
        const double grain = noise.Fractal2(p.x * 40 + 7 * variant, p.y * 40 + 3 * wing, 3);
        Colour c = WingColour(variant, wing, p, grain, std::hypot(p.x - 0.1, p.y));
        c.a = alpha;
        big.At(px, py) = c;
      }
  }
  // The body's strip: dark, furry on the thorax, the abdomen ringed.
  const int b0 = static_cast<int>(kButterflyBodyV0 * size),
            b1 = static_cast<int>(kButterflyBodyV1 * size);
  for (int py = b0; py < b1; ++py)
    for (int px = 0; px < size; ++px) {
      const double x = kButterflyTail + (px + 0.5) / size * (kButterflyHead - kButterflyTail);
      const double around = (py + 0.5 - b0) / (b1 - b0);  // 0 back .. 1 belly
      const double fur = noise.Fractal2(px * 0.15, py * 0.6, 2);
      Colour c = Mix(Colour{0.09, 0.075, 0.06, 1}, Colour{0.22, 0.18, 0.14, 1}, Clamp01(0.5 + fur));
      if (x < 0.04) {
        const double ring = 0.5 + 0.5 * std::cos((x - 0.04) / 0.06 * 2 * kPi);
        const Colour band = variant == 0 ? Colour{0.55, 0.35, 0.15, 1}
                                         : (variant == 1 ? Colour{0.45, 0.48, 0.55, 1}
                                                         : Colour{0.85, 0.75, 0.35, 1});
        c = Mix(c, band, 0.6 * SmoothStep(0.6, 0.9, ring) * SmoothStep(0.2, 0.6, around));
        if (variant == 2) c = Mix(c, band, SmoothStep(0.06, 0.02, std::fabs(around - 0.5)));
      } else if (x < 0.27) {
        const Colour hair =
            variant == 0 ? Colour{0.3, 0.22, 0.12, 1}
                         : (variant == 1 ? Colour{0.3, 0.36, 0.5, 1} : Colour{0.3, 0.27, 0.15, 1});
        c = Mix(c, hair, 0.6 * Clamp01(0.5 + fur));
        if (variant == 0 && noise.Fractal2(px * 0.06 + 50, py * 0.25, 1) > 0.42)
          c = Colour{0.92, 0.9, 0.84, 1};
      }
      big.At(px, py) = c;
    }
  return Finish(big, factor);
}

namespace {

// A repeatable number in [0, 1) for a grid cell.
double CellHash(int i, int j, unsigned long long seed, int salt) {
  unsigned long long h =
      seed ^ (static_cast<unsigned long long>(static_cast<unsigned>(i)) * 0x9E3779B97F4A7C15ull) ^
      (static_cast<unsigned long long>(static_cast<unsigned>(j)) * 0xC2B2AE3D27D4EB4Full) ^
      (static_cast<unsigned long long>(salt) * 0x165667B19E3779F9ull);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

// Dark spots scattered over a surface (coordinates in model units): how much of a spot covers
// the point, for spots of a size whose density (0..1) `density(x, y)` gives where each sits.
template <typename Density>
double Spots(double x, double y, double cell, const Density& density, double size,
             unsigned long long seed) {
  const int ci = static_cast<int>(std::floor(x / cell)),
            cj = static_cast<int>(std::floor(y / cell));
  double cover = 0;
  for (int j = cj - 1; j <= cj + 1; ++j)
    for (int i = ci - 1; i <= ci + 1; ++i) {
      const double sx = (i + 0.15 + 0.7 * CellHash(i, j, seed, 1)) * cell,
                   sy = (j + 0.15 + 0.7 * CellHash(i, j, seed, 2)) * cell;
      if (CellHash(i, j, seed, 0) > density(sx, sy)) continue;
      const double r = size * (0.6 + 0.6 * CellHash(i, j, seed, 3));
      cover = std::max(cover, SmoothStep(r, r * 0.7, std::hypot(x - sx, y - sy)));
    }
  return cover;
}

// The fins' outlines in their pieces' coordinates (root at x = 0, front at y = 0).
std::vector<Point2> TailFinOutline() {
  return {{0.03, 0.42}, {0.45, 0.22}, {0.9, 0.04}, {0.97, 0.1},  {0.82, 0.32}, {0.72, 0.5},
          {0.82, 0.68}, {0.97, 0.9},  {0.9, 0.96}, {0.45, 0.78}, {0.03, 0.58}};
}
std::vector<Point2> DorsalFinOutline() {
  return {{0.03, 0.04}, {0.55, 0.1},  {0.95, 0.22}, {0.9, 0.42},
          {0.58, 0.66}, {0.35, 0.85}, {0.03, 0.96}};
}
std::vector<Point2> PairedFinOutline() {
  return {{0.03, 0.3}, {0.5, 0.05}, {0.9, 0.12}, {0.97, 0.45},
          {0.85, 0.8}, {0.4, 0.9},  {0.03, 0.7}};
}
std::vector<Point2> AnalFinOutline() {
  return {{0.03, 0.04}, {0.65, 0.12}, {0.95, 0.32}, {0.82, 0.6}, {0.42, 0.86}, {0.03, 0.96}};
}

}  // namespace

Image PaintFishSkin(unsigned long long seed) {
  // A trout's colours, pushed so the fish still reads through the river's surface: a near-black
  // olive back thick with black spots, a bronze upper flank, a rosy band along the lateral line,
  // silver below it and a cream belly; a gill cover and an eye on the head. The fins are olive
  // and spotted (tail, dorsal) or warm with a white leading edge (the pairs and the anal fin),
  // their membranes a little translucent between darker rays, their edges soft.
  Noise noise(seed);
  const int W = 512, H = 256;
  Image img(W, H, Colour{0.3, 0.32, 0.26, 0});
  const double bodyLength = 2.0,
               halfRound = 0.62;  // model units along the body and round half of it
  // Spots thick on the back, thinning out down to the lateral line.
  auto bodySpots = [&](double, double sy) {
    return 0.85 * SmoothStep(0.4, 0.62, 1.0 - sy / halfRound);
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < static_cast<int>(kFishBodyU * W); ++x) {
      const double t = (x + 0.5) / (kFishBodyU * W), v = (y + 0.5) / H;  // t: 0 tail .. 1 head
      const double back = 1.0 - v;
      const double sx = t * bodyLength, sy = v * halfRound;
      Colour c{0.97, 0.96, 0.9, 1};
      c = Mix(c, Colour{0.9, 0.92, 0.9, 1}, SmoothStep(0.15, 0.3, back));
      c = Mix(c, Colour{0.55, 0.54, 0.4, 1}, SmoothStep(0.5, 0.6, back));
      c = Mix(c, Colour{0.25, 0.27, 0.16, 1}, SmoothStep(0.6, 0.72, back));
      c = Mix(c, Colour{0.09, 0.12, 0.08, 1}, SmoothStep(0.72, 0.86, back));
      c = Mix(c, Colour{0.92, 0.38, 0.42, 1},
              0.7 * std::exp(-std::pow((back - 0.45) / 0.075, 2)) * SmoothStep(0.02, 0.12, t));
      c = Scale(c, 1.0 - 0.25 * std::exp(-std::pow((back - 0.5) / 0.006, 2)));  // the lateral line
      c = Mix(c, Colour{0.03, 0.04, 0.03, 1}, 0.92 * Spots(sx, sy, 0.085, bodySpots, 0.026, seed));
      // The head: darker above, the gill cover's rim, a rosy cheek, the eye and the mouth.
      if (t > 0.8) {
        const double gill = 0.86 + 0.05 * std::pow(back - 0.45, 2) * 4;
        c = Mix(c, Colour{0.9, 0.55, 0.55, 1},
                0.35 * SmoothStep(0.8, 0.85, t) * SmoothStep(gill + 0.01, gill - 0.01, t) *
                    std::exp(-std::pow((back - 0.45) / 0.12, 2)));
        c = Scale(c, 1.0 - 0.4 * std::exp(-std::pow((t - gill) / 0.006, 2)) *
                               SmoothStep(0.2, 0.35, back));
        const double eye = std::hypot((t - 0.945) * bodyLength, (back - 0.6) * halfRound);
        if (eye < 0.036)
          c = eye < 0.02 ? Colour{0.02, 0.02, 0.03, 1}
                         : Mix(Colour{0.85, 0.7, 0.35, 1}, Colour{0.3, 0.25, 0.15, 1},
                               SmoothStep(0.03, 0.036, eye));
        c = Mix(c, Colour{0.15, 0.13, 0.1, 1},
                SmoothStep(0.965, 0.99, t) * std::exp(-std::pow((back - 0.42) / 0.02, 2)));
      }
      c = Scale(c, 0.98 + 0.04 * noise.Fractal2(sx * 30, sy * 30, 2));
      img.At(x, y) = c;
    }
  struct Fin {
    const TexturePiece* piece;
    std::vector<Point2> outline;
    bool spotted;
  };
  const Fin fins[4] = {{&kFishTailFin, TailFinOutline(), true},
                       {&kFishDorsalFin, DorsalFinOutline(), true},
                       {&kFishPairedFin, PairedFinOutline(), false},
                       {&kFishAnalFin, AnalFinOutline(), false}};
  for (const Fin& fin : fins) {
    const Outline outline(fin.outline);
    const TexturePiece& piece = *fin.piece;
    // Two texels of the picture, in the piece's units along whichever way its texels are larger.
    const double soft = 2.0 / std::min((piece.u1 - piece.u0) * W, (piece.v1 - piece.v0) * H);
    for (int y = static_cast<int>(piece.v0 * H); y < static_cast<int>(piece.v1 * H); ++y)
      for (int x = static_cast<int>(piece.u0 * W); x < static_cast<int>(piece.u1 * W); ++x) {
        const double fx = piece.X((x + 0.5) / W), fy = piece.Y((y + 0.5) / H);
        const double edge = outline.SignedDistance(fx, fy);
        const double cover = Clamp01(0.5 + edge / soft);
        if (cover <= 0) continue;
        // Rays fan out from a point behind the root.
        const double angle = std::atan2(fy - 0.5, fx + 0.4);
        const double ray = std::pow(std::fabs(std::sin(angle * 28)), 6);
        Colour c = fin.spotted ? Colour{0.24, 0.26, 0.18, 1} : Colour{0.78, 0.45, 0.26, 1};
        c = Scale(c, 0.8 + 0.2 * SmoothStep(0.0, 0.5, fx));  // darker at the root
        c = Scale(c, 1.0 - 0.3 * ray);
        auto finSpots = [](double, double) { return 0.55; };
        if (fin.spotted)
          c = Mix(c, Colour{0.03, 0.03, 0.02, 1},
                  0.9 * Spots(fx * 0.4, fy * 0.4, 0.06, finSpots, 0.016, seed + 7));
        else {
          // The white leading edge and the dark stripe behind it.
          const double front = SmoothStep(0.42, 0.28, fy);
          c = Mix(c, Colour{0.12, 0.1, 0.08, 1},
                  front * SmoothStep(0.1, 0.08, edge) * SmoothStep(0.05, 0.07, edge));
          c = Mix(c, Colour{0.96, 0.95, 0.9, 1}, front * SmoothStep(0.055, 0.04, edge));
        }
        c.a = cover * (0.84 + 0.16 * ray) * (0.85 + 0.15 * SmoothStep(0.3, 0.0, fx));
        img.At(x, y) = c;
      }
  }
  img.BleedIntoTransparent();
  return img;
}
