/*
 * Turns characters into polylines in a box one unit high, and paints them by measuring how far
 * each pixel lies from the nearest stroke. StrokesOf builds a glyph's lines and its advance from
 * literal points and the arc helpers. TextWidth sums those advances, while DrawText scales the
 * same shapes to pixels and moves a pen along. Nothing is cached, so every character is rebuilt
 * each time it is measured or drawn.
 */
#include "stroke_font.h"

#include <algorithm>
#include <cmath>

namespace {
using Line = std::vector<std::pair<double, double>>;
constexpr double kPi = 3.14159265358979;

// Points of an elliptical arc; angles in degrees, 0 to the right, 90 down, 270 up.
Line Arc(double cx, double cy, double rx, double ry, double a0, double a1) {
  Line l;
  // One segment per 8 degrees or so, never fewer than 6: a full turn gets 45, a 90 degree arc 11.
  // Both ends are included, so 0 to 360 closes on itself. If a1 is below a0 the arc runs the other
  // way.
  int n = std::max(6, static_cast<int>(std::fabs(a1 - a0) / 8));
  for (int i = 0; i <= n; ++i) {
    double a = (a0 + (a1 - a0) * i / n) * kPi / 180;
    l.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return l;
}
// The gap between a's last point and b's first becomes a straight stroke, which several glyphs
// rely on.
Line Join(Line a, const Line& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// A lone point has no segment and would paint nothing, hence the second point a hair away; the
// stroke's round ends make the dot.
Line Dot(double x, double y) { return {{x, y}, {x + 0.001, y}}; }

// The stem's arc ends at (0.06, 0.46) and the bowl starts at (0.06, 0.7); Join draws the straight
// left side between them.
GlyphStrokes Six() {
  return {{Join(Join({{0.5, 0.1}}, Arc(0.31, 0.46, 0.25, 0.42, 300, 180)),
                Arc(0.31, 0.7, 0.25, 0.27, 180, 540))},
          0.6};
}
}  // namespace

GlyphStrokes StrokesOf(char c) {
  switch (c) {
    case '0': return {{Arc(0.3, 0.5, 0.26, 0.47, 0, 360)}, 0.6};
    case '1': return {{{{0.12, 0.2}, {0.34, 0.03}, {0.34, 0.97}}}, 0.6};
    case '2':
      return {{Join(Arc(0.3, 0.28, 0.25, 0.25, 190, 380), {{0.05, 0.97}, {0.57, 0.97}})}, 0.6};
    case '3':
      return {{Join(Arc(0.29, 0.26, 0.23, 0.23, 200, 450), Arc(0.29, 0.72, 0.26, 0.25, 270, 520))},
              0.6};
    case '4': return {{{{0.44, 0.97}, {0.44, 0.03}, {0.03, 0.7}, {0.6, 0.7}}}, 0.62};
    case '5':
      return {
          {Join({{0.54, 0.03}, {0.12, 0.03}, {0.08, 0.46}}, Arc(0.3, 0.68, 0.27, 0.29, 225, 510))},
          0.6};
    case '6': return Six();
    case '7': return {{{{0.04, 0.03}, {0.57, 0.03}, {0.22, 0.97}}}, 0.6};
    case '8':
      return {{Arc(0.3, 0.26, 0.21, 0.23, 0, 360), Arc(0.3, 0.72, 0.26, 0.25, 0, 360)}, 0.6};
    case '9': {
      GlyphStrokes g = Six();
      // A 9 is the 6 turned by half a circle about (0.305, 0.5), so changing Six changes both
      // digits.
      for (Line& l : g.lines)
        for (auto& p : l) p = {0.61 - p.first, 1.0 - p.second};
      return g;
    }
    case ':': return {{Dot(0.15, 0.3), Dot(0.15, 0.78)}, 0.3};
    case '.': return {{Dot(0.15, 0.92)}, 0.3};
    case 'A':
      return {{{{0.02, 0.97}, {0.31, 0.03}, {0.6, 0.97}}, {{0.12, 0.66}, {0.5, 0.66}}}, 0.62};
    case 'M':
      return {{{{0.05, 0.97}, {0.05, 0.03}, {0.35, 0.62}, {0.65, 0.03}, {0.65, 0.97}}}, 0.7};
    case 'P':
      return {{Join(Join({{0.07, 0.97}, {0.07, 0.03}, {0.28, 0.03}},
                         Arc(0.28, 0.28, 0.25, 0.25, 270, 450)),
                    {{0.07, 0.53}})},
              0.58};
    case 'O': return {{Arc(0.36, 0.5, 0.33, 0.47, 0, 360)}, 0.72};
    case 'Q': return {{Arc(0.36, 0.5, 0.33, 0.47, 0, 360), {{0.44, 0.72}, {0.72, 1.0}}}, 0.74};
    case 'L': return {{{{0.07, 0.03}, {0.07, 0.97}, {0.5, 0.97}}}, 0.54};
    case 'a': return {{Arc(0.24, 0.71, 0.2, 0.27, 0, 360), {{0.45, 0.42}, {0.45, 0.98}}}, 0.52};
    case 'd': return {{Arc(0.24, 0.71, 0.2, 0.27, 0, 360), {{0.45, 0.02}, {0.45, 0.98}}}, 0.52};
    case 'e':
      return {{Join({{0.05, 0.7}, {0.47, 0.7}}, Arc(0.26, 0.7, 0.21, 0.28, 360, 45))}, 0.52};
    case 'g':
      return {{Arc(0.24, 0.66, 0.2, 0.24, 0, 360),
               Join({{0.45, 0.42}}, Arc(0.25, 0.98, 0.2, 0.2, 0, 150))},
              0.52};
    case 'i': return {{{{0.1, 0.42}, {0.1, 0.98}}, Dot(0.1, 0.2)}, 0.2};
    case 'l': return {{{{0.1, 0.02}, {0.1, 0.98}}}, 0.2};
    case 'n':
      return {{{{0.06, 0.42}, {0.06, 0.98}},
               Join(Arc(0.26, 0.64, 0.2, 0.21, 180, 360), {{0.46, 0.98}})},
              0.54};
    case 'o': return {{Arc(0.26, 0.7, 0.22, 0.28, 0, 360)}, 0.52};
    case 'r': return {{{{0.07, 0.42}, {0.07, 0.98}}, Arc(0.28, 0.66, 0.21, 0.23, 180, 300)}, 0.4};
    case 'u':
      return {
          {Join({{0.06, 0.42}}, Arc(0.26, 0.76, 0.2, 0.22, 180, 0)), {{0.46, 0.42}, {0.46, 0.98}}},
          0.54};
    case 'v': return {{{{0.02, 0.42}, {0.25, 0.98}, {0.48, 0.42}}}, 0.5};
    default: return {{}, 0.4};
  }
}

double TextWidth(const std::string& text, double spacing) {
  double w = 0;
  // Spacing goes between glyphs only: "12" is 0.6 + 0.18 + 0.6 = 1.38 heights wide.
  for (std::size_t i = 0; i < text.size(); ++i)
    w += StrokesOf(text[i]).width + (i + 1 < text.size() ? spacing : 0);
  return w;
}

void DrawText(Image& image, const std::string& text, double x, double y, double height,
              double weight, const Colour& colour, double spacing) {
  const double half = weight * height / 2;
  double pen = x;
  for (char ch : text) {
    GlyphStrokes g = StrokesOf(ch);
    int x0 = static_cast<int>(pen - half - 2),
        x1 = static_cast<int>(pen + g.width * height + half + 2);
    int y0 = static_cast<int>(y - half - 2), y1 = static_cast<int>(y + height + half + 2);
    for (int py = std::max(0, y0); py <= std::min(image.Height() - 1, y1); ++py)
      for (int px = std::max(0, x0); px <= std::min(image.Width() - 1, x1); ++px) {
        // The nearest distance over all lines is found before blending, so crossing strokes do not
        // paint a pixel twice. A space has no lines, keeps 1e9 and paints nothing.
        double best = 1e9;
        for (const Line& l : g.lines)
          for (std::size_t i = 0; i + 1 < l.size(); ++i) {
            double ax = pen + l[i].first * height, ay = y + l[i].second * height;
            double bx = pen + l[i + 1].first * height, by = y + l[i + 1].second * height;
            double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
            // Clamping the projection to the segment gives round ends and joints; repeated points
            // would otherwise divide by zero.
            double t =
                l2 > 0 ? std::clamp(((px + 0.5 - ax) * dx + (py + 0.5 - ay) * dy) / l2, 0.0, 1.0)
                       : 0;
            best = std::min(best, std::hypot(ax + dx * t - px - 0.5, ay + dy * t - py - 0.5));
          }
        // Coverage fades over one pixel around the stroke's edge: with half = 2, a distance of 1.5
        // gives 1, 2 gives 0.5 and 2.5 gives 0.
        double k = Clamp01(half - best + 0.5);
        if (k > 0) image.BlendOver(px, py, colour, k);
      }
    pen += (g.width + spacing) * height;
  }
}
