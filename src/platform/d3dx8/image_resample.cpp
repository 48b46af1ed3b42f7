/*
 * Shrinks or stretches RGBA8 pixel arrays, treating the four channels alike and separately.
 * BoxHalve averages in integers and splits large images over ParallelFor; Resample either picks
 * single texels or works in doubles with the per-axis weights that Spans prepares beforehand. Both
 * return a new array and rely on the caller for an input of width * height * 4 bytes with no side
 * of zero.
 */
#include "platform/d3dx8/image_resample.h"

#include <algorithm>
#include <cmath>

#include "platform/d3dx8/parallel_for.h"

namespace {
// Bands smaller than this cost more to hand out than they save.
constexpr std::uint64_t kTexelsPerBand = 16384;
}  // namespace

std::vector<std::uint8_t> BoxHalve(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                   std::uint32_t height) {
  // Halving rounds down, so an odd side longer than 1 loses its last column or row: width 5 gives
  // w = 2, which reads columns 0 to 3.
  const std::uint32_t w = std::max(1u, width / 2), h = std::max(1u, height / 2);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
  const std::uint32_t sx = width > 1 ? 2 : 1, sy = height > 1 ? 2 : 1;
  if (sx == 2 && sy == 2) {
    // The common case, every mip level of a texture larger than a line: four texels per output.
    // Large levels are halved in bands of rows side by side.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // At least one band and at most one per output row. A 256 x 256 result has 65536 texels, which
    // makes 4 bands of 64 rows.
    const std::uint32_t bands =
        std::max(1u, std::min(h, static_cast<std::uint32_t>((static_cast<std::uint64_t>(w) * h) /
                                                            kTexelsPerBand)));
    ParallelFor(bands, [&](std::size_t band) {
      // One band's end is the next band's first, so every output row is written by exactly one
      // band and the tasks need no lock.
      const auto first = static_cast<std::uint32_t>(static_cast<std::uint64_t>(h) * band / bands);
      const auto end =
          static_cast<std::uint32_t>(static_cast<std::uint64_t>(h) * (band + 1) / bands);
      std::uint8_t* o = out.data() + static_cast<std::size_t>(first) * w * 4;
      for (std::uint32_t y = first; y < end; ++y) {
        const std::uint8_t* top = rgba.data() + 2 * y * rowBytes;
        const std::uint8_t* bottom = top + rowBytes;
        // Adding 2 before the division rounds to nearest: 1, 2, 2 and 2 sum to 7, and 9 / 4 gives
        // 2.
        for (std::uint32_t x = 0; x < w; ++x, top += 8, bottom += 8, o += 4)
          for (int c = 0; c < 4; ++c)
            o[c] = static_cast<std::uint8_t>(
                (top[c] + top[4 + c] + bottom[c] + bottom[4 + c] + 2u) / 4u);
      }
    });
    return out;
  }
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        std::uint32_t sum = 0;
        for (std::uint32_t dy = 0; dy < sy; ++dy)
          for (std::uint32_t dx = 0; dx < sx; ++dx)
            sum += rgba[((static_cast<std::size_t>(y) * sy + dy) * width + x * sx + dx) * 4 + c];
        // n is 2 for an image one texel wide or high, and 1 for a single texel, which is copied
        // unchanged.
        const std::uint32_t n = sx * sy;
        out[(static_cast<std::size_t>(y) * w + x) * 4 + c] =
            static_cast<std::uint8_t>((sum + n / 2) / n);
      }
  return out;
}

namespace {

// Overlap weights of destination cell i with the source cells along one axis.
struct Span {
  std::uint32_t first = 0, last = 0;  // source cells [first, last]
  std::vector<double> weights;
};

// Destination cell i covers i * scale to (i + 1) * scale, measured in source cells. From 3 cells
// to 2 the scale is 1.5: cell 0 overlaps source cells 0 and 1 by 1 and 0.5, so its weights become
// 2/3 and 1/3.
std::vector<Span> Spans(std::uint32_t from, std::uint32_t to) {
  std::vector<Span> spans(to);
  const double scale = static_cast<double>(from) / to;
  for (std::uint32_t i = 0; i < to; ++i) {
    const double begin = i * scale, end = (i + 1) * scale;
    Span& s = spans[i];
    s.first = static_cast<std::uint32_t>(std::floor(begin));
    // The - 1 keeps a span ending exactly on a cell border from taking in the next cell; the cap
    // keeps rounding error in end from reaching past the last source cell.
    s.last = std::min(from - 1, static_cast<std::uint32_t>(std::ceil(end)) - 1);
    double total = 0;
    for (std::uint32_t k = s.first; k <= s.last; ++k) {
      const double w = std::min(end, k + 1.0) - std::max(begin, static_cast<double>(k));
      s.weights.push_back(std::max(0.0, w));
      total += s.weights.back();
    }
    // With weights that sum to 1, an area of one colour keeps its value.
    for (double& w : s.weights) w /= total;
  }
  return spans;
}

}  // namespace

std::vector<std::uint8_t> Resample(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t newWidth,
                                   std::uint32_t newHeight, bool point) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(newWidth) * newHeight * 4);
  if (point) {
    for (std::uint32_t y = 0; y < newHeight; ++y) {
      // The centre of the destination texel is mapped back: from height 4 to 2, rows 0 and 1 take
      // source rows 1 and 3.
      const std::uint32_t sy = static_cast<std::uint32_t>((y + 0.5) * height / newHeight);
      for (std::uint32_t x = 0; x < newWidth; ++x) {
        const std::uint32_t sx = static_cast<std::uint32_t>((x + 0.5) * width / newWidth);
        for (int c = 0; c < 4; ++c)
          out[(static_cast<std::size_t>(y) * newWidth + x) * 4 + c] =
              rgba[(static_cast<std::size_t>(std::min(sy, height - 1)) * width +
                    std::min(sx, width - 1)) *
                       4 +
                   c];
      }
    }
    return out;
  }
  // Separable: rows first into a float buffer, then columns.
  const std::vector<Span> xs = Spans(width, newWidth), ys = Spans(height, newHeight);
  // Already the new width but still the old height. Holding doubles leaves the rounding to the
  // column pass, so it happens only once.
  std::vector<double> horizontal(static_cast<std::size_t>(newWidth) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < newWidth; ++x)
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (std::uint32_t k = xs[x].first; k <= xs[x].last; ++k)
          sum += xs[x].weights[k - xs[x].first] *
                 rgba[(static_cast<std::size_t>(y) * width + k) * 4 + c];
        horizontal[(static_cast<std::size_t>(y) * newWidth + x) * 4 + c] = sum;
      }
  for (std::uint32_t y = 0; y < newHeight; ++y)
    for (std::uint32_t x = 0; x < newWidth; ++x)
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (std::uint32_t k = ys[y].first; k <= ys[y].last; ++k)
          sum += ys[y].weights[k - ys[y].first] *
                 horizontal[(static_cast<std::size_t>(k) * newWidth + x) * 4 + c];
        out[(static_cast<std::size_t>(y) * newWidth + x) * 4 + c] =
            static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
      }
  return out;
}
