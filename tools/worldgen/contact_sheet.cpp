/*
 * Lays the pictures out left to right, eight to a row, resampling each to a square tile whatever
 * its own proportions.
 */
#include "contact_sheet.h"

#include <algorithm>

Image DrawContactSheet(const std::vector<Image>& images) {
  const int tile = 256, perRow = 8;
  // Rounds up, so nine pictures take two rows; an empty list still gives one blank row.
  const int rows = std::max(1, (static_cast<int>(images.size()) + perRow - 1) / perRow);
  Image sheet(perRow * (tile + 4), rows * (tile + 4), {0.15, 0.15, 0.15, 1});
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Image& im = images[i];
    int ox = static_cast<int>(i % perRow) * (tile + 4) + 2,
        oy = static_cast<int>(i / perRow) * (tile + 4) + 2;
    for (int y = 0; y < tile; ++y)
      for (int x = 0; x < tile; ++x) {
        bool dark = ((x / 16) + (y / 16)) % 2 == 0;
        Colour back = dark ? Colour{0.45, 0.45, 0.5, 1} : Colour{0.8, 0.8, 0.85, 1};
        // The half-texel shifts line up centres: for a 512-wide picture, x = 0 samples at 0.5,
        // midway between columns 0 and 1.
        Colour c = im.Sample((x + 0.5) * im.Width() / tile - 0.5,
                             (y + 0.5) * im.Height() / tile - 0.5, false);
        sheet.At(ox + x, oy + y) = Mix(back, {c.r, c.g, c.b, 1}, Clamp01(c.a));
      }
  }
  return sheet;
}
