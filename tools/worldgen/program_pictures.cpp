/*
 * Paints the program's pictures: landscape views with a name over them, single white characters on
 * black, and an icon computed texel by texel. A view is built from an eye point and a target,
 * rendered (enlarged for the small bitmaps), scaled down, and only then titled. The icon uses no
 * landscape, just shapes tested in order, with later ones covering earlier ones.
 */
#include "program_pictures.h"

#include <cmath>

#include "stroke_font.h"

namespace {
// The order must match GlyphFileNames: index 10 is ':' and pairs with digit_ddot.JPG, index 12 is
// 'A' and pairs with digit_A.JPG.
const char kGlyphChars[15] = {'0', '1', '2', '3', '4', '5', '6', '7',
                              '8', '9', ':', '.', 'A', 'M', 'P'};

// The name over a picture: white strokes on a soft dark shadow, centred at row y.
void Title(Image& img, const std::string& text, double centreY, double height) {
  double w = TextWidth(text) * height;
  double x = (img.Width() - w) / 2;
  // Three black passes, from the widest and farthest (0.09 of the height) to the nearest (0.03),
  // build up the shadow; the white text comes last so that it stays on top.
  for (int k = 3; k >= 1; --k)
    DrawText(img, text, x + height * 0.03 * k, centreY - height / 2 + height * 0.03 * k, height,
             0.11 + 0.03 * k, {0, 0, 0, 1}, 0.18);
  DrawText(img, text, x, centreY - height / 2, height, 0.11, {1, 1, 1, 1});
}

Image Supersampled(const LandscapeAssets& a, const ViewSpec& v, int w, int h, int factor) {
  // A 155 x 115 picture with factor 3 is rendered at 465 x 345 and averaged down, which smooths
  // its edges.
  return RenderLandscape(a, v, w * factor, h * factor).Downscaled(factor);
}

// Yaw in degrees from `eye` toward `at`, as the track headings count it.
double YawToward(P3 eye, P3 at) {
  // Yaw 0 looks along +x and 90 along +z. From (-42, 26) to (31, -6) in x and z, the differences
  // are 73 and -32, giving about -23.7 degrees.
  return std::atan2(at.z - eye.z, at.x - eye.x) * 57.29577951308232;
}
}  // namespace

std::vector<std::string> GlyphFileNames() {
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) names.push_back("digit_" + std::to_string(i) + ".JPG");
  for (const char* n :
       {"digit_ddot.JPG", "digit_dot.JPG", "digit_A.JPG", "digit_M.JPG", "digit_P.JPG"})
    names.push_back(n);
  return names;
}

// The index must be 0 to 14, as it is used on the character table unchecked.
Image PaintGlyph(int index) {
  Image img(64, 64, {0, 0, 0, 1});
  const double h = 54;
  GlyphStrokes g = StrokesOf(kGlyphChars[index]);
  // The width is centred per character; the top at 5 leaves equal margins, since (64 - 54) / 2 =
  // 5.
  DrawText(img, std::string(1, kGlyphChars[index]), (64 - g.width * h) / 2, 5, h, 0.125,
           {1, 1, 1, 1}, 0);
  return img;
}

Image PaintLoadingPicture(const LandscapeAssets& a) {
  P3 eye{-42, 13, 26};
  ViewSpec v{eye, YawToward(eye, {31, 10, -6}), -4, 60};
  Image img = Supersampled(a, v, 1024, 768, 1);
  Title(img, "Quellorin", 768 * 0.2, 120);
  return img;
}

Image PaintPreviewBitmap(const LandscapeAssets& a) {
  P3 eye{-42, 13, 26};
  // Same eye and target as the loading picture, so both show one scene; change them together.
  ViewSpec v{eye, YawToward(eye, {31, 10, -6}), -4, 60};
  Image img = Supersampled(a, v, 155, 115, 3);
  Title(img, "Quellorin", 22, 22);
  return img;
}

Image PaintDialogBitmap(const LandscapeAssets& a) {
  P3 eye{-34, 4.5, -1};
  ViewSpec v{eye, YawToward(eye, {31, 14, -4.5}), 3, 60};
  Image img = Supersampled(a, v, 190, 144, 3);
  Title(img, "Quellorin", 24, 26);
  return img;
}

Image PaintAboutBitmap(const LandscapeAssets& a) {
  P3 eye{48, 36, 6};
  ViewSpec v{eye, YawToward(eye, {-20, 4, -2}), -12, 64};
  Image img = Supersampled(a, v, 240, 180, 3);
  Title(img, "Quellorin", 30, 32);
  Title(img, "Orvandel", 160, 16);
  return img;
}

std::vector<Image> PaintIcons() {
  std::vector<Image> out;
  for (int size : {48, 32, 16}) out.push_back(PaintIcon(size));
  return out;
}

Image PaintIcon(int size) {
  const int f = 4, S = size * f;
  Image big(S, S, {0, 0, 0, 0});
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      double u = (x + 0.5) / S, v = (y + 0.5) / S;
      // A rounded square: sky, a green hill with a cliff on the right, the fall and its pool.
      double cx = std::fabs(u - 0.5) - 0.38, cy = std::fabs(v - 0.5) - 0.38;
      // Distance past the inner square, counted only outward. At u = v = 0.03 both excesses are
      // 0.09 and the distance 0.127 exceeds 0.1, so the corner stays transparent; at u = 0.03, v =
      // 0.5 it is 0.09 and the texel is painted.
      double corner = std::hypot(std::max(cx, 0.0), std::max(cy, 0.0));
      if (corner > 0.1 || std::max(cx, cy) > 0.1) continue;
      Colour c = Mix({0.35, 0.6, 0.95, 1}, {0.75, 0.88, 1.0, 1}, v);
      double hill = 0.62 - 0.12 * std::sin(u * 3.3);
      // v grows downward, so the smaller value raises the ground into a cliff right of 0.62.
      if (u > 0.62) hill = 0.3;
      if (v > hill) c = Mix({0.25, 0.55, 0.2, 1}, {0.12, 0.35, 0.12, 1}, (v - hill) * 2);
      if (u > 0.56 && u < 0.64 && v > 0.3 && v < 0.82) c = {0.95, 0.97, 1.0, 1};
      // Weighting u by 0.7 makes the pool wider than high, and v > 0.8 cuts its top flat. It is
      // tested last to cover the foot of the fall.
      if (v > 0.8 && std::hypot((u - 0.6) * 0.7, v - 0.86) < 0.12) c = {0.2, 0.45, 0.8, 1};
      big.At(x, y) = c;
    }
  Image small = big.Downscaled(f);
  // Gives the transparent texels around the shape a colour, so filtering does not draw a dark rim.
  small.BleedIntoTransparent(0.5);
  return small;
}
