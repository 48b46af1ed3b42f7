/*
 * Sorts its own by-value copy of the readings and picks one by rank.
 */
#include "math/percentile.h"

#include <algorithm>
#include <cstddef>

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  // Four readings at 0.5 give 1.5 + 0.5, index 2.
  std::size_t index =
      static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}
