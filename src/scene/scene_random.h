#pragma once
// The scene's random numbers: the C library's generator, seeded once at load, but with a state
// of the scene's own. The library's shared state is not safe to use: other libraries draw from
// it too (the sound system's client does as it first connects, on the sounds' thread), and each
// such draw would move the scene's sequence, so a seeded run would not repeat. Values are taken
// as 0..32767 whatever the library's RAND_MAX, so a fraction lies in [0, 1].

// Starts the sequence again from `seed`, as srand does. Unseeded, the sequence is seed 1's.
void SeedSceneRandom(unsigned seed);
// The next value, 0..32767: the low 15 bits of what rand() would return after srand(seed).
int SceneRandom();
inline float SceneRandomFraction() { return static_cast<float>(SceneRandom()) / 32767.0f; }
