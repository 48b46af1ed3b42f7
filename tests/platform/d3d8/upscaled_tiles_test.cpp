// The back buffer's tiles that hold the scaled-up scene: what a claim returns is exactly the
// tiles it touches that were not claimed before, as few rectangles, clipped to the buffer; a
// frame's first claim brings the last frame's tiles along, and a new size forgets them.

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/d3d8/gl/upscaled_tiles.h"

namespace {

constexpr int T = UpscaledTiles::kTile;

// The pixels the rectangles cover, each once: overlapping rectangles would blit a pixel twice.
std::set<std::pair<int, int>> Pixels(const std::vector<PixelRect>& rects, bool* overlap) {
  std::set<std::pair<int, int>> out;
  *overlap = false;
  for (const PixelRect& r : rects)
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) *overlap |= !out.insert({x, y}).second;
  return out;
}

std::set<std::pair<int, int>> Tiles(const std::vector<std::pair<int, int>>& tiles, int w, int h) {
  std::set<std::pair<int, int>> out;
  for (auto [c, r] : tiles)
    for (int y = r * T; y < std::min((r + 1) * T, h); ++y)
      for (int x = c * T; x < std::min((c + 1) * T, w); ++x) out.insert({x, y});
  return out;
}

TEST(UpscaledTiles, AClaimReturnsTheTilesItTouchesThatWereNotClaimedBefore) {
  const int w = 3 * T + 22, h = 2 * T + 5;  // partial tiles on the right and at the bottom
  struct Step {
    PixelRect area;
    std::vector<std::pair<int, int>> fresh;  // (column, row)
  };
  const Step steps[] = {
      {{T - 1, T - 1, T + 1, T + 1}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // a tile corner
      {{T / 2, T / 2, T + 2, T + 2}, {}},                                // inside what is claimed
      {{-40, -40, 5, 5}, {}},                                            // off the top left
      {{2 * T + 3, 10, 9 * T, 11}, {{2, 0}, {3, 0}}},                    // off the right edge
      {{0, 2 * T, w, h}, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},              // the partial bottom row
      {{w, 0, w + 9, h}, {}},                                            // wholly outside
      {{10, 10, 10, 50}, {}},                                            // empty
  };
  UpscaledTiles tiles;
  tiles.Reset(w, h);
  EXPECT_FALSE(tiles.Any());
  for (const Step& s : steps) {
    bool overlap = false;
    const std::vector<PixelRect> fresh = tiles.Claim(s.area);
    EXPECT_EQ(Pixels(fresh, &overlap), Tiles(s.fresh, w, h))
        << s.area.x0 << "," << s.area.y0 << " " << s.area.x1 << "," << s.area.y1;
    EXPECT_FALSE(overlap);
    for (const PixelRect& r : fresh) {
      EXPECT_GE(r.x0, 0);
      EXPECT_GE(r.y0, 0);
      EXPECT_LE(r.x1, w);
      EXPECT_LE(r.y1, h);
    }
  }
  EXPECT_TRUE(tiles.Any());
  bool overlap = false;
  EXPECT_EQ(Pixels(tiles.Claimed(), &overlap),
            Tiles({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}},
                  w, h));
  EXPECT_FALSE(overlap);
  // What is left is the rest, and then nothing.
  EXPECT_EQ(Pixels(tiles.ClaimAll(), &overlap), Tiles({{2, 1}, {3, 1}}, w, h));
  EXPECT_TRUE(tiles.ClaimAll().empty());
}

TEST(UpscaledTiles, RowsWithTheSameRunsAreOneRectangle) {
  UpscaledTiles tiles;
  tiles.Reset(8 * T, 8 * T);
  // A band of three rows, two columns wide: one blit.
  EXPECT_EQ(tiles.Claim({2 * T, T, 4 * T, 4 * T}),
            (std::vector<PixelRect>{{2 * T, T, 4 * T, 4 * T}}));
  // The rest of the buffer around it: above, beside it (left and right), below.
  const std::vector<PixelRect> rest = tiles.ClaimAll();
  EXPECT_EQ(rest, (std::vector<PixelRect>{{0, 0, 8 * T, T},
                                          {0, T, 2 * T, 4 * T},
                                          {4 * T, T, 8 * T, 4 * T},
                                          {0, 4 * T, 8 * T, 8 * T}}));
}

TEST(UpscaledTiles, AFramesFirstClaimBringsTheLastFramesTiles) {
  UpscaledTiles tiles;
  tiles.Reset(4 * T, 4 * T);
  tiles.Claim({3 * T + 1, 3 * T + 1, 3 * T + 2, 3 * T + 2});  // frame 1: the bottom right tile
  tiles.Reset(4 * T, 4 * T);
  EXPECT_FALSE(tiles.Any());
  EXPECT_TRUE(tiles.Claimed().empty());
  bool overlap = false;
  // Frame 2 draws at the top left first: both tiles come at once.
  EXPECT_EQ(Pixels(tiles.Claim({1, 1, 2, 2}), &overlap), Tiles({{0, 0}, {3, 3}}, 4 * T, 4 * T));
  EXPECT_TRUE(tiles.Claim({3 * T + 5, 3 * T + 5, 3 * T + 6, 3 * T + 6}).empty());
  // Frame 3 expects both (an empty claim still brings them); frame 4 claims nothing, so frame 5
  // expects nothing.
  tiles.Reset(4 * T, 4 * T);
  EXPECT_EQ(Pixels(tiles.Claim({0, 0, 0, 0}), &overlap), Tiles({{0, 0}, {3, 3}}, 4 * T, 4 * T));
  tiles.Reset(4 * T, 4 * T);
  tiles.Reset(4 * T, 4 * T);
  EXPECT_EQ(Pixels(tiles.Claim({1, 1, 2, 2}), &overlap), Tiles({{0, 0}}, 4 * T, 4 * T));
  // A new size forgets the last frame's tiles.
  tiles.Reset(5 * T, 4 * T);
  EXPECT_EQ(Pixels(tiles.Claim({1, 1, 2, 2}), &overlap), Tiles({{0, 0}}, 5 * T, 4 * T));
}

}  // namespace
