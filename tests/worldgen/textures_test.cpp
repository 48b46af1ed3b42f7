// The generated pictures, decoded by the program's image readers: sizes, alpha edges, tiling,
// the sky's sun, the clock glyphs, the loading picture and the program's bitmaps and icon.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "platform/d3dx8/decoded_image.h"
#include "world_pack_fixture.h"

namespace {

using worldtest::Pack;

DecodedImage Decode(int pack, const std::string& name) {
  DecodedImage img;
  std::vector<std::uint8_t> bytes = Pack(pack).Extract(name);
  EXPECT_FALSE(bytes.empty()) << name;
  EXPECT_TRUE(DecodeImage(bytes.data(), bytes.size(), img)) << name;
  return img;
}

const std::uint8_t* Px(const DecodedImage& im, int x, int y) {
  return &im.rgba[(static_cast<std::size_t>(y) * im.width + x) * 4];
}
double Luma(const std::uint8_t* p) { return 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]; }
bool PowerOfTwo(std::uint32_t v) { return v && !(v & (v - 1)); }

const char* const kCutOuts[] = {"grass5.tga", "tree00.tga", "tree01.tga", "tree02.tga",
                                "tree03.tga", "tree04.tga", "tree05.tga", "tree06.tga",
                                "tree07.tga", "tree08.tga", "tree09.tga", "leaves1.tga",
                                "leaves2.tga"};

TEST(GeneratedTextures, EveryScenePictureDecodesAtAPowerOfTwoSize) {
  std::vector<std::string> names = {"Texture\\corona.tga",      "Texture\\coronacircle.tga",
                                    "Texture\\coronaringa.tga", "Texture\\smoke.tga",
                                    "Texture\\water.tga",       "Texture\\water2.tga",
                                    "Texture\\water3.tga"};
  for (const char* n : kCutOuts) names.push_back(std::string("Texture\\") + n);
  for (const char* f : {"bk", "ft", "rt", "lf", "up", "dn"})
    names.push_back(std::string("Texture\\SkyBox\\valley_") + f + ".jpg");
  for (const std::string& n : names) {
    DecodedImage im = Decode(453, n);
    EXPECT_TRUE(PowerOfTwo(im.width) && PowerOfTwo(im.height))
        << n << " " << im.width << "x" << im.height;
    if (n.find(".tga") != std::string::npos) {
      EXPECT_TRUE(im.hasAlpha) << n;
    }
  }
}

TEST(GeneratedTextures, CutOutsHaveNoDarkFringesAndStayInsideTheQuad) {
  for (const char* n : kCutOuts) {
    SCOPED_TRACE(n);
    DecodedImage im = Decode(453, std::string("Texture\\") + n);
    const int w = im.width, h = im.height;
    int fringe = 0, edges = 0, crisp = 0, opaque = 0;
    for (int y = 1; y + 1 < h; ++y)
      for (int x = 1; x + 1 < w; ++x) {
        const std::uint8_t* p = Px(im, x, y);
        if (p[3] > 127) {
          ++opaque;
          if (p[3] >= 175) ++crisp;
          continue;
        }
        double sum = 0;
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const std::uint8_t* q = Px(im, x + dx, y + dy);
            if (q[3] > 127) {
              sum += Luma(q);
              ++n;
            }
          }
        if (n == 0) continue;
        ++edges;
        if (Luma(p) < 0.6 * sum / n) ++fringe;
      }
    EXPECT_GT(opaque, w * h / 20);
    EXPECT_LT(fringe, edges / 50 + 1) << "transparent texels beside the plant are dark";
    const std::string name = n;
    // Kinds 0 to 3 are drawn with diffuse alpha 0x46 and keep only texture alpha of 175 and more.
    if (name >= "tree00.tga" && name <= "tree03.tga") {
      EXPECT_GT(crisp, opaque * 9 / 10);
    }
    // Nothing is drawn where the quad would cut it: the billboards' inset of 7/256 (their foot
    // at the bottom excepted), the grass quad's sides.
    if (name.rfind("leaves", 0) == 0) continue;  // leaf cards show their whole texture
    const int inset = name == "grass5.tga" ? 1 : w * 7 / 256;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x < inset || x >= w - inset || (y < inset && name != "grass5.tga")) {
          ASSERT_LT(Px(im, x, y)[3], 128) << x << ", " << y;
        }
  }
}

// The texels of a rectangle of a picture (fractions of its size), and the alpha and luma of one.
struct Region {
  const DecodedImage& im;
  int x0, x1, y0, y1;
  Region(const DecodedImage& image, double u0, double u1, double v0, double v1)
      : im(image),
        x0(static_cast<int>(u0 * image.width)),
        x1(static_cast<int>(u1 * image.width)),
        y0(static_cast<int>(v0 * image.height)),
        y1(static_cast<int>(v1 * image.height)) {}
  double A(int x, int y) const { return Px(im, x, y)[3] / 255.0; }
  double L(int x, int y) const { return Luma(Px(im, x, y)); }
};

// Every covered texel's distance (in texels, 8-neighbour steps) to the nearest uncovered one.
std::vector<int> DepthInside(const Region& r) {
  const int w = r.x1 - r.x0, h = r.y1 - r.y0;
  std::vector<int> d(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      d[static_cast<std::size_t>(y * w + x)] = r.A(r.x0 + x, r.y0 + y) >= 0.5 ? 1 << 20 : 0;
  auto relax = [&](int x, int y, int dx, int dy) {
    const int nx = x + dx, ny = y + dy;
    const int n =
        nx < 0 || ny < 0 || nx >= w || ny >= h ? 0 : d[static_cast<std::size_t>(ny * w + nx)];
    int& here = d[static_cast<std::size_t>(y * w + x)];
    here = std::min(here, n + 1);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      relax(x, y, -1, 0), relax(x, y, 0, -1), relax(x, y, -1, -1), relax(x, y, 1, -1);
  for (int y = h - 1; y >= 0; --y)
    for (int x = w - 1; x >= 0; --x)
      relax(x, y, 1, 0), relax(x, y, 0, 1), relax(x, y, 1, 1), relax(x, y, -1, 1);
  return d;
}

// The largest alpha step between neighbouring texels of a region: a cut-out drawn with hard
// edges steps from 0 to 1 at once, and its mip levels then flicker along the outline.
double SteepestAlphaStep(const Region& r) {
  double steepest = 0;
  for (int y = r.y0; y + 1 < r.y1; ++y)
    for (int x = r.x0; x + 1 < r.x1; ++x)
      steepest = std::max(
          {steepest, std::fabs(r.A(x, y) - r.A(x + 1, y)), std::fabs(r.A(x, y) - r.A(x, y + 1))});
  return steepest;
}

// The wing pieces of butterfly1..3.tga: the fore wing in the left half, the hind wing in the
// right half, their roots along the top row; the body's strip along the bottom fifth.
TEST(GeneratedTextures, ButterflyWingsHaveShapedPatternedSoftEdgedWingsAndAnOpaqueBody) {
  std::vector<std::array<double, 3>> foreColours;
  for (const char* name :
       {"Texture\\butterfly1.tga", "Texture\\butterfly2.tga", "Texture\\butterfly3.tga"}) {
    SCOPED_TRACE(name);
    DecodedImage im = Decode(453, name);
    ASSERT_EQ(im.width, 256u);
    ASSERT_EQ(im.height, 256u);
    for (int wing = 0; wing < 2; ++wing) {
      SCOPED_TRACE(wing == 0 ? "fore wing" : "hind wing");
      const Region r(im, wing * 0.5, wing * 0.5 + 0.5, 0.0, 0.74);
      EXPECT_LE(SteepestAlphaStep(r), 0.7) << "the outline's alpha must fade over texels, not step";
      int lo = 1 << 20, hi = -1, top = 1 << 20, bottom = -1, ramp = 0, covered = 0;
      for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
          const double a = r.A(x, y);
          if (a > 0.1 && a < 0.9) ++ramp;
          if (a < 0.5) continue;
          ++covered;
          lo = std::min(lo, x), hi = std::max(hi, x), top = std::min(top, y),
          bottom = std::max(bottom, y);
        }
      ASSERT_GT(covered, 2000);
      // A disc or an ellipse fills pi / 4 of its bounding box; a fore wing is a rounded triangle.
      const double fill = covered / static_cast<double>((hi - lo + 1) * (bottom - top + 1));
      if (wing == 0) {
        EXPECT_LT(fill, 0.72) << "the wing's outline is a disc, not a wing";
      }
      EXPECT_GT(ramp, (hi - lo + bottom - top) / 2) << "too few texels on the soft edge";
      // Dark margins: the band a few texels inside the outline is mostly dark (the blue wing's
      // white fringe sits outside it; only the inner edges by the body go without a margin).
      const std::vector<int> depth = DepthInside(r);
      const int w = r.x1 - r.x0;
      double rootLuma = 0, midLuma = 0;
      int nBand = 0, darkBand = 0, nRoot = 0, nMid = 0, dark = 0, bright = 0;
      for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
          const int d = depth[static_cast<std::size_t>((y - r.y0) * w + (x - r.x0))];
          if (d == 0) continue;
          const double l = r.L(x, y);
          dark += l < 50;
          bright += l > 110;
          if (d >= 3 && d <= 9) darkBand += l < 60, ++nBand;
          if (d >= 14) {
            // The root lies along the top row: the wing's first fifth against its middle fifth.
            const double along = (y - top) / static_cast<double>(bottom - top);
            if (along < 0.2) rootLuma += l, ++nRoot;
            if (along > 0.4 && along < 0.6) midLuma += l, ++nMid;
          }
        }
      ASSERT_GT(nBand, 0);
      EXPECT_GT(darkBand, nBand * 2 / 5) << "no dark margin";
      ASSERT_GT(nRoot, 0);
      ASSERT_GT(nMid, 0);
      EXPECT_LT(rootLuma / nRoot, midLuma / nMid) << "no gradient from a dusky root";
      // A pattern, not a flat fill: dark veins and margins over a bright ground.
      EXPECT_GT(dark, covered / 10);
      EXPECT_LT(dark, covered * 3 / 4);
      EXPECT_GT(bright, covered / 5);
    }
    // The body is drawn from its strip: fully opaque and dark.
    const Region body(im, 0.0, 1.0, 0.805, 0.995);
    double luma = 0;
    int n = 0;
    for (int y = body.y0; y < body.y1; ++y)
      for (int x = body.x0; x < body.x1; ++x) {
        ASSERT_GE(body.A(x, y), 0.99) << x << ", " << y;
        luma += body.L(x, y), ++n;
      }
    EXPECT_LT(luma / n, 110);
    std::array<double, 3> mean{};
    int m = 0;
    const Region fore(im, 0.0, 0.5, 0.0, 0.74);
    for (int y = fore.y0; y < fore.y1; ++y)
      for (int x = fore.x0; x < fore.x1; ++x)
        if (fore.A(x, y) >= 0.5 && fore.L(x, y) > 110) {  // the ground colour, not the black
          for (int c = 0; c < 3; ++c) mean[static_cast<std::size_t>(c)] += Px(im, x, y)[c];
          ++m;
        }
    for (double& c : mean) c /= m;
    foreColours.push_back(mean);
  }
  // Three looks, not one texture three times.
  for (std::size_t a = 0; a < foreColours.size(); ++a)
    for (std::size_t b = a + 1; b < foreColours.size(); ++b) {
      double d = 0;
      for (int c = 0; c < 3; ++c)
        d += std::fabs(foreColours[a][static_cast<std::size_t>(c)] -
                       foreColours[b][static_cast<std::size_t>(c)]);
      EXPECT_GT(d, 40) << "butterflies " << a + 1 << " and " << b + 1 << " look alike";
    }
}

// fish.tga: the body in the left three quarters, from the back (top row) to the belly (bottom
// row); the fins in the right quarter. Under the river's surface only strong contrasts survive.
TEST(GeneratedTextures, FishHasADarkSpottedBackAPaleBellyAndTranslucentSoftFins) {
  DecodedImage im = Decode(453, "Texture\\fish.tga");
  ASSERT_EQ(im.width, 512u);
  ASSERT_EQ(im.height, 256u);
  auto rowsLuma = [&](double v0, double v1) {
    const Region r(im, 0.05, 0.7, v0, v1);
    double sum = 0;
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) sum += r.L(x, y), ++n;
    return sum / n;
  };
  const double back = rowsLuma(0.02, 0.15), flank = rowsLuma(0.4, 0.6),
               belly = rowsLuma(0.85, 0.98);
  EXPECT_GT(belly, 3.0 * back) << "back " << back << " belly " << belly;
  EXPECT_GT(flank, back);
  EXPECT_GT(belly, flank);
  // Spots over the upper flank: texels far darker than their row's typical value.
  const Region upper(im, 0.05, 0.7, 0.2, 0.4);
  int spots = 0, n = 0;
  for (int y = upper.y0; y < upper.y1; ++y) {
    std::vector<double> row;
    for (int x = upper.x0; x < upper.x1; ++x) row.push_back(upper.L(x, y));
    std::vector<double> sorted = row;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2),
                     sorted.end());
    const double median = sorted[sorted.size() / 2];
    for (double l : row) spots += l < 0.5 * median, ++n;
  }
  EXPECT_GT(spots, n / 30) << "no spots on the upper flank";
  EXPECT_LT(spots, n / 2);
  for (const auto& fin :
       std::vector<std::array<double, 2>>{{0.01, 0.39}, {0.41, 0.6}, {0.62, 0.79}, {0.81, 0.99}}) {
    SCOPED_TRACE(fin[0]);
    const Region r(im, 0.77, 0.995, fin[0], fin[1]);
    EXPECT_LE(SteepestAlphaStep(r), 0.7);
    int covered = 0, translucent = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) {
        const double a = r.A(x, y);
        covered += a >= 0.3;
        translucent += a >= 0.3 && a < 0.95;
      }
    EXPECT_GT(covered, (r.x1 - r.x0) * (r.y1 - r.y0) / 4);
    EXPECT_GT(translucent, covered / 3) << "fin membranes should let the water show through";
  }
}

TEST(GeneratedTextures, BarkTilesUpTheTrunkAndDarkensInTheCollar) {
  DecodedImage im = Decode(453, "Texture\\bark.jpg");
  ASSERT_EQ(im.width, 256u);
  ASSERT_EQ(im.height, 512u);
  auto rowLuma = [&](int y) {
    double sum = 0;
    for (std::uint32_t x = 0; x < im.width; ++x) sum += Luma(Px(im, x, y));
    return sum / im.width;
  };
  auto rowDifference = [&](int a, int b) {
    double sum = 0;
    for (std::uint32_t x = 0; x < im.width; ++x)
      sum += std::fabs(Luma(Px(im, x, a)) - Luma(Px(im, x, b)));
    return sum / im.width;
  };
  // Rows 0..383 repeat up the trunk: the last row leads into the first as a neighbour does,
  // and the collar's first row continues the last one.
  const double neighbours = rowDifference(100, 101);
  EXPECT_LT(rowDifference(383, 0), 3 * neighbours + 2);
  EXPECT_LT(rowDifference(383, 384), 3 * neighbours + 2);
  EXPECT_GT(rowDifference(0, 192), rowDifference(383, 0));
  // The ground's occlusion: the bottom rows are far darker than the tiling bark.
  double tile = 0, bottom = 0;
  for (int y = 0; y < 384; ++y) tile += rowLuma(y) / 384;
  for (int y = 496; y < 512; ++y) bottom += rowLuma(y) / 16;
  EXPECT_LT(bottom, 0.6 * tile);
}

TEST(GeneratedTextures, GrassBladesRiseFromTheBottom) {
  DecodedImage im = Decode(453, "Texture\\grass5.tga");
  auto coverage = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (std::uint32_t x = 0; x < im.width; ++x) n += Px(im, x, y)[3] > 127;
    return static_cast<double>(n) / ((y1 - y0) * im.width);
  };
  EXPECT_GT(coverage(im.height * 9 / 10, im.height), 0.3);
  EXPECT_LT(coverage(0, im.height / 10), 0.1);
}

TEST(GeneratedTextures, GroundTexturesTileWithoutASeam) {
  const char* names[] = {"meadow.jpg",    "valley_grass.jpg", "dry_grass.jpg", "forest_floor.jpg",
                         "moss.jpg",      "dirt.jpg",         "sand.jpg",      "gravel.jpg",
                         "river_bed.jpg", "wet_stones.jpg",   "rock.jpg",      "scree.jpg"};
  for (const char* n : names) {
    SCOPED_TRACE(n);
    DecodedImage im = Decode(453, std::string("Texture\\Terra\\") + n);
    auto columnStep = [&](int a, int b) {
      double d = 0;
      for (std::uint32_t y = 0; y < im.height; ++y)
        for (int c = 0; c < 3; ++c) d += std::fabs(Px(im, a, y)[c] - Px(im, b, y)[c]);
      return d / im.height;
    };
    auto rowStep = [&](int a, int b) {
      double d = 0;
      for (std::uint32_t x = 0; x < im.width; ++x)
        for (int c = 0; c < 3; ++c) d += std::fabs(Px(im, x, a)[c] - Px(im, x, b)[c]);
      return d / im.width;
    };
    const int w = im.width, h = im.height;
    double inside = (columnStep(w / 2, w / 2 + 1) + columnStep(w / 3, w / 3 + 1)) / 2;
    EXPECT_LT(columnStep(w - 1, 0), 2.0 * inside + 4);
    double insideRows = (rowStep(h / 2, h / 2 + 1) + rowStep(h / 3, h / 3 + 1)) / 2;
    EXPECT_LT(rowStep(h - 1, 0), 2.0 * insideRows + 4);
  }
  DecodedImage black = Decode(453, "Texture\\Terra\\Black.bmp");
  for (std::size_t i = 0; i < black.rgba.size(); i += 4)
    ASSERT_EQ(0, black.rgba[i] | black.rgba[i + 1] | black.rgba[i + 2]);
}

// In-place radix-2 transform of n = 2^k values spaced `stride` apart.
void Fft(std::complex<double>* a, int n, int stride) {
  for (int i = 1, j = 0; i < n; ++i) {
    int bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i * stride], a[j * stride]);
  }
  for (int len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * 3.14159265358979 / len);
    for (int i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (int k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> x = a[(i + k) * stride], y = a[(i + k + len / 2) * stride] * w;
        a[(i + k) * stride] = x + y;
        a[(i + k + len / 2) * stride] = x - y;
      }
    }
  }
}

// The luminance energy of a square tile in rings of spatial frequency, half an octave wide,
// from 2 cycles per tile: band b holds frequencies in [2 * 2^(b/2), 2 * 2^((b+1)/2)).
std::vector<double> HalfOctaveEnergy(const DecodedImage& im) {
  const int n = static_cast<int>(im.width);
  std::vector<std::complex<double>> f(static_cast<std::size_t>(n) * n);
  double mean = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      mean += (f[static_cast<std::size_t>(y) * n + x] = Luma(Px(im, x, y))).real();
  mean /= static_cast<double>(n) * n;
  for (auto& v : f) v -= mean;
  for (int y = 0; y < n; ++y) Fft(&f[static_cast<std::size_t>(y) * n], n, 1);
  for (int x = 0; x < n; ++x) Fft(&f[static_cast<std::size_t>(x)], n, n);
  std::vector<double> bands(14, 0.0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double r = std::hypot(x < n / 2 ? x : x - n, y < n / 2 ? y : y - n);
      if (r < 2) continue;
      const int b = static_cast<int>(std::floor(2 * std::log2(r / 2)));
      if (b < static_cast<int>(bands.size()))
        bands[static_cast<std::size_t>(b)] += std::norm(f[static_cast<std::size_t>(y) * n + x]);
    }
  return bands;
}

TEST(GeneratedTextures, RiverBedHasNoOneStoneSizeSettingARhythm) {
  // A bed of like-sized stones puts its contrast at their spacing and reads as tiles or scales
  // through the water. A stream bed's contrast lies mostly in its drifts of sand, gravel and
  // dark hollows (metres across); the stones, of many sizes, add detail below that.
  DecodedImage im = Decode(453, "Texture\\Terra\\river_bed.jpg");
  ASSERT_EQ(im.width, im.height);
  ASSERT_GE(im.width, 256u);
  const std::vector<double> bands = HalfOctaveEnergy(im);
  // Bands 0-4: 2 to 11 cycles a tile (drifts and hollows); 5-9: 11 to 64 (stone sizes, from a
  // few texels of a 512 tile up to a cobble).
  const double drifts = *std::max_element(bands.begin(), bands.begin() + 5);
  const double stones = *std::max_element(bands.begin() + 5, bands.begin() + 10);
  EXPECT_LT(stones, drifts);
}

// The sky box's texture mapping: the direction seen through face f at (u, v).
void FaceDirection(int f, double u, double v, double d[3]) {
  const double x = 2 * u - 1, y = 1 - 2 * v;  // -1..1
  switch (f) {
    case 0:
      d[0] = -x * 1000;
      d[1] = y * 750;
      d[2] = 1000;
      break;
    case 1:
      d[0] = x * 1000;
      d[1] = y * 750;
      d[2] = -1000;
      break;
    case 2:
      d[0] = -1000;
      d[1] = y * 750;
      d[2] = -x * 1000;
      break;
    case 3:
      d[0] = 1000;
      d[1] = y * 750;
      d[2] = x * 1000;
      break;
    case 4:
      d[0] = (2 * v - 1) * 1000;
      d[1] = 750;
      d[2] = x * 1000;
      break;
    default:
      d[0] = x * 1000;
      d[1] = -750;
      d[2] = (1 - 2 * v) * 1000;
      break;
  }
}

TEST(GeneratedTextures, SkyIsBrightestTowardTheSun) {
  const char* faces[6] = {"bk", "ft", "rt", "lf", "up", "dn"};
  const double a = worldtest::kSunAzimuth * 0.017453292, e = worldtest::kSunElevation * 0.017453292;
  const double sun[3] = {std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
  double best = -1, bestAngle = 180;
  for (int f = 0; f < 6; ++f) {
    DecodedImage im = Decode(453, std::string("Texture\\SkyBox\\valley_") + faces[f] + ".jpg");
    for (std::uint32_t y = 0; y < im.height; y += 2)
      for (std::uint32_t x = 0; x < im.width; x += 2) {
        double l = Luma(Px(im, x, y));
        if (l <= best) continue;
        best = l;
        double d[3];
        FaceDirection(f, (x + 0.5) / im.width, (y + 0.5) / im.height, d);
        double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        double c = (d[0] * sun[0] + d[1] * sun[1] + d[2] * sun[2]) / n;
        bestAngle = std::acos(std::min(1.0, c)) * 57.2957795;
      }
  }
  EXPECT_LT(bestAngle, 4.0);
}

TEST(GeneratedTextures, SkyFacesMeetWithoutSeams) {
  const char* faces[6] = {"bk", "ft", "rt", "lf", "up", "dn"};
  DecodedImage im[6];
  for (int f = 0; f < 6; ++f)
    im[f] = Decode(453, std::string("Texture\\SkyBox\\valley_") + faces[f] + ".jpg");
  // For texels along each face's border, find the same direction on the neighbouring face.
  double worst = 0;
  for (int f = 0; f < 6; ++f) {
    const int n = im[f].width;
    for (int k = 4; k < n - 4; k += 16)
      for (int side = 0; side < 4; ++side) {
        int x = side == 0 ? 0 : side == 1 ? n - 1 : k, y = side == 2 ? 0 : side == 3 ? n - 1 : k;
        double d[3];
        FaceDirection(f, (x + 0.5) / n, (y + 0.5) / n, d);
        // Push the direction just across the edge and look it up on every other face.
        for (int g = 0; g < 6; ++g) {
          if (g == f) continue;
          int bx = -1, by = -1;
          double bestDot = 0.9999;
          const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
          for (int j = 0; j < n; j += 1) {
            for (int edge = 0; edge < 4; ++edge) {
              int ex = edge == 0   ? 0
                       : edge == 1 ? n - 1
                                   : j,
                  ey = edge == 2   ? 0
                       : edge == 3 ? n - 1
                                   : j;
              double e[3];
              FaceDirection(g, (ex + 0.5) / n, (ey + 0.5) / n, e);
              double el = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
              double dot = (d[0] * e[0] + d[1] * e[1] + d[2] * e[2]) / (len * el);
              if (dot > bestDot) {
                bestDot = dot;
                bx = ex;
                by = ey;
              }
            }
          }
          if (bx < 0) continue;
          for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::fabs(double(Px(im[f], x, y)[c]) - Px(im[g], bx, by)[c]));
        }
      }
  }
  EXPECT_LT(worst, 24.0);
}

// The texel of the sky box's walls seen in direction (azimuth, elevation), in degrees; the walls
// cover every direction within 28 degrees of the horizon.
const std::uint8_t* WallTexel(const DecodedImage* walls, double azimuthDeg, double elevationDeg) {
  const double a = azimuthDeg * 0.017453292, e = elevationDeg * 0.017453292;
  const double d[3] = {std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
  int face;
  double x, k;
  if (std::fabs(d[2]) >= std::fabs(d[0])) {
    face = d[2] > 0 ? 0 : 1;
    k = 1000 / std::fabs(d[2]);
    x = (face == 0 ? -d[0] : d[0]) * k / 1000;
  } else {
    face = d[0] > 0 ? 3 : 2;
    k = 1000 / std::fabs(d[0]);
    x = (face == 3 ? d[2] : -d[2]) * k / 1000;
  }
  const double y = d[1] * k / 750;
  const DecodedImage& im = walls[face];
  const int px =
      std::clamp(static_cast<int>((x + 1) / 2 * im.width), 0, static_cast<int>(im.width) - 1);
  const int py =
      std::clamp(static_cast<int>((1 - y) / 2 * im.height), 0, static_cast<int>(im.height) - 1);
  return Px(im, px, py);
}

TEST(GeneratedTextures, LandBeyondTheValleyIsNeverAFlatBand) {
  const char* faces[4] = {"bk", "ft", "rt", "lf"};
  DecodedImage walls[4];
  for (int f = 0; f < 4; ++f)
    walls[f] = Decode(453, std::string("Texture\\SkyBox\\valley_") + faces[f] + ".jpg");
  // Around the horizon, above it (distant ridges) and below it (hills seen from the plateau),
  // the land changes along the azimuth: ridges, folds, woods; a band of one colour does not.
  for (double elevation : {-8.0, -4.0, -1.0, 1.0, 2.5}) {
    double sum = 0, sum2 = 0;
    const int n = 720;
    for (int i = 0; i < n; ++i) {
      const double l = Luma(WallTexel(walls, i * 0.5, elevation));
      sum += l;
      sum2 += l * l;
    }
    const double mean = sum / n, deviation = std::sqrt(std::max(0.0, sum2 / n - mean * mean));
    EXPECT_GT(deviation, 3.0) << "a flat band at elevation " << elevation;
  }
}

TEST(GeneratedTextures, DistantRidgesGrowPalerAndBluerWithDistance) {
  const char* faces[4] = {"bk", "ft", "rt", "lf"};
  DecodedImage walls[4];
  for (int f = 0; f < 4; ++f)
    walls[f] = Decode(453, std::string("Texture\\SkyBox\\valley_") + faces[f] + ".jpg");
  // The higher a range stands above the horizon, the farther it is: over the azimuths where land
  // shows at both heights, the land at 3.5 degrees is lighter and bluer than at 0.5 degrees, and
  // below the horizon (the nearest hills) greener and darker still.
  auto mean = [&](double elevation, double out[3]) {
    out[0] = out[1] = out[2] = 0;
    for (int i = 0; i < 720; ++i) {
      const std::uint8_t* p = WallTexel(walls, i * 0.5, elevation);
      for (int c = 0; c < 3; ++c) out[c] += p[c] / 720.0;
    }
  };
  double nearest[3], low[3], high[3];
  mean(-10.0, nearest);
  mean(0.5, low);
  mean(3.5, high);
  auto luma = [](const double* c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; };
  EXPECT_GT(luma(high), luma(low) + 10);
  EXPECT_GT(luma(low), luma(nearest) + 10);
  // Blueness: blue over green grows with distance.
  EXPECT_GT(high[2] - high[1], low[2] - low[1]);
  EXPECT_GT(low[2] - low[1], nearest[2] - nearest[1]);
}

// The waterfall's particle covers its card (the waterfall shader draws the card alone, see
// shaders_test): every texel of the card costs fill, so the clear margin around the water is thin,
// and the outermost texels are clear so the card's edge never filters into view.
TEST(GeneratedTextures, SprayCardHasOnlyAThinClearBorder) {
  DecodedImage im = Decode(453, "Texture\\smoke.tga");
  const int w = im.width, h = im.height;
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int a = Px(im, x, y)[3];
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
        EXPECT_LE(a, 2) << x << "," << y;
      }
      if (a > 8)
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
        bottom = std::max(bottom, y);
    }
  EXPECT_GE(right - left + 1, w * 9 / 10);
  EXPECT_GE(bottom - top + 1, h * 9 / 10);
}

// Two hundred particles, each drawn a little over a sixth opaque, make the falls: only a picture
// of narrow vertical streaks with clear gaps between them keeps streaks in the sum. Across a row
// alpha swings between streak and gap much more than it changes down a column; the streaks'
// cores are near white, the thin water between them darker.
TEST(GeneratedTextures, SprayParticleIsNarrowStreaksWithGapsBetween) {
  DecodedImage im = Decode(453, "Texture\\smoke.tga");
  const int w = im.width, h = im.height;
  double across = 0, down = 0;
  std::vector<int> alphas;
  for (int y = h * 3 / 10; y < h * 7 / 10; ++y)
    for (int x = 1; x < w - 1; ++x) {
      across += std::abs(Px(im, x + 1, y)[3] - Px(im, x, y)[3]);
      down += std::abs(Px(im, x, y + 1)[3] - Px(im, x, y)[3]);
      alphas.push_back(Px(im, x, y)[3]);
    }
  EXPECT_GT(across, 3 * down) << "streaks run down the card";
  std::sort(alphas.begin(), alphas.end());
  const int gap = alphas[alphas.size() / 10], streak = alphas[alphas.size() * 9 / 10];
  EXPECT_GE(streak - gap, 120) << "gap " << gap << " streak " << streak;
  EXPECT_GE(streak, 200);
  auto luma = [](const std::uint8_t* p) { return 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]; };
  double bright = 0, dim = 0;
  int nBright = 0, nDim = 0;
  for (int y = h * 3 / 10; y < h * 7 / 10; ++y)
    for (int x = 1; x < w - 1; ++x) {
      const std::uint8_t* p = Px(im, x, y);
      if (p[3] >= streak) bright += luma(p), ++nBright;
      if (p[3] > 8 && p[3] <= gap + 10) dim += luma(p), ++nDim;
    }
  ASSERT_GT(nBright, 0);
  ASSERT_GT(nDim, 0);
  EXPECT_GT(bright / nBright, 235);
  EXPECT_GT(bright / nBright, dim / nDim + 25);
}

TEST(GeneratedTextures, ClockGlyphsAreWhiteOnBlack) {
  const char* names[15] = {"digit_0.JPG", "digit_1.JPG", "digit_2.JPG",    "digit_3.JPG",
                           "digit_4.JPG", "digit_5.JPG", "digit_6.JPG",    "digit_7.JPG",
                           "digit_8.JPG", "digit_9.JPG", "digit_ddot.JPG", "digit_dot.JPG",
                           "digit_A.JPG", "digit_M.JPG", "digit_P.JPG"};
  for (const char* n : names) {
    SCOPED_TRACE(n);
    DecodedImage im = Decode(452, std::string("Digits\\") + n);
    ASSERT_GT(im.width, 15u);
    int white = 0, grey = 0;
    for (std::size_t i = 0; i < im.rgba.size(); i += 4) {
      int l = im.rgba[i];
      EXPECT_NEAR(l, im.rgba[i + 1], 12);  // no colour
      if (l > 220)
        ++white;
      else if (l > 40)
        ++grey;
    }
    const int total = im.width * im.height;
    EXPECT_GT(white, 12);
    EXPECT_LT(white, total / 2);
    EXPECT_LT(grey, white * 2);  // crisp strokes, little blur
    for (std::uint32_t x : {0u, im.width - 1})
      for (std::uint32_t y : {0u, im.height - 1}) EXPECT_LT(Px(im, x, y)[0], 20);
  }
}

TEST(GeneratedTextures, LoadingPictureFillsAScreen) {
  DecodedImage im = Decode(452, "Notification\\Loader.jpg");
  EXPECT_GE(im.width, 640u);
  EXPECT_EQ(im.width * 3, im.height * 4);
}

// Width, height and bit depth from a BMP file's header.
bool BmpHeader(const std::vector<std::uint8_t>& f, int& w, int& h, int& bits) {
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return false;
  worldtest::Reader r{f, 18};
  w = r.I32();
  h = r.I32();
  r.U16();
  bits = r.U16();
  return r.ok;
}

TEST(GeneratedBitmaps, ProgramPicturesHaveTheirSizes) {
  struct Case {
    const char* file;
    int w, h;
  } cases[] = {
      {"bitmap_432.bmp", 155, 115}, {"bitmap_434.bmp", 190, 144}, {"bitmap_437.bmp", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::uint8_t> f = worldtest::ReadWholeFile(
        worldtest::BuildPath(std::string("resources/world_bitmaps/") + c.file));
    int w = 0, h = 0, bits = 0;
    ASSERT_TRUE(BmpHeader(f, w, h, bits));
    EXPECT_EQ(24, bits);
    if (c.w) {
      EXPECT_EQ(c.w, w);
      EXPECT_EQ(c.h, h);  // positive: rows bottom-up, as bitmap resources are
    }
    DecodedImage im;
    EXPECT_TRUE(DecodeBmp(f.data(), f.size(), im));
  }
}

TEST(GeneratedBitmaps, IconDirectoryPointsInsideTheFile) {
  std::vector<std::uint8_t> f =
      worldtest::ReadWholeFile(worldtest::BuildPath("resources/world_bitmaps/icon_224.ico"));
  worldtest::Reader r{f};
  EXPECT_EQ(0, r.U16());
  EXPECT_EQ(1, r.U16());
  int count = r.U16();
  ASSERT_GE(count, 1);
  for (int i = 0; i < count; ++i) {
    int w = f[r.at], h = f[r.at + 1];
    r.at += 8;
    std::uint32_t size = r.U32(), offset = r.U32();
    ASSERT_TRUE(r.ok);
    ASSERT_LE(static_cast<std::size_t>(offset) + size, f.size());
    worldtest::Reader body{f, offset};
    EXPECT_EQ(40u, body.U32());
    EXPECT_EQ(w, body.I32());
    EXPECT_EQ(2 * h, body.I32());
  }
}

}  // namespace
