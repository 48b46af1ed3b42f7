#pragma once
// Value noise and fractal sums: smooth, deterministic, and optionally periodic so that a texture
// made from it tiles without a seam.

#include <cstdint>

class Noise {
 public:
  explicit Noise(std::uint64_t seed) : seed_(seed) {}

  // Smooth noise in [-1, 1]. A period > 0 wraps the integer lattice, making the result periodic.
  double Value2(double x, double y, int periodX = 0, int periodY = 0) const;
  double Value3(double x, double y, double z) const;

  // Sum of octaves, each at twice the frequency and `gain` times the amplitude of the last;
  // normalised to about [-1, 1]. Periods double with the frequency, so tiling survives.
  double Fractal2(double x, double y, int octaves, double gain = 0.5, int periodX = 0,
                  int periodY = 0) const;
  double Fractal3(double x, double y, double z, int octaves, double gain = 0.5) const;

 private:
  double Lattice2(std::int64_t x, std::int64_t y) const;
  double Lattice3(std::int64_t x, std::int64_t y, std::int64_t z) const;
  std::uint64_t seed_;
};
