#pragma once
// The reading below which a given share of a run's readings lie (frame times, mostly).

#include <vector>

// The value at `fraction` (0..1) of the sorted readings, the nearest rank rounded half up;
// 0 for no readings.
double Percentile(std::vector<double> values, double fraction);
