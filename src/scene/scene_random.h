#pragma once
// The scene's random numbers come from the C library generator, seeded once at load. Its values
// are taken as 0..32767 whatever the library's RAND_MAX, so a fraction lies in [0, 1].

#include <cstdlib>

inline int SceneRandom() { return std::rand() & 0x7FFF; }
inline float SceneRandomFraction() { return static_cast<float>(SceneRandom()) / 32767.0f; }
