#pragma once
// How many rasterising threads Mesa's llvmpipe runs for the saver. It starts one per core (up to
// 16), and every thread costs CPU of its own: each binned tile is handed out, waited for and
// joined once per frame per thread. Measured at half scale on a 16-core machine, 300 seeded
// frames: 4 threads spent a fifth less CPU than 16 for the same pictures (1280x720: 16 instead of
// 20 CPU-s; 1920x1080: 32 instead of 38), 2 threads no less than 4 but twice the wall time per
// frame, which at 1920x1080 no longer leaves room for 30 frames a second. So four, or one per
// core where there are fewer. Only llvmpipe reads the variable; a hardware driver ignores it.

constexpr long kSoftwareRasteriserThreads = 4;

// The thread count for a machine with `onlineCores` cores (0 or less: unknown, taken as one).
long SoftwareRasteriserThreads(long onlineCores);

// Sets LP_NUM_THREADS to SoftwareRasteriserThreads(this machine's cores) unless the user has
// set it. Must run before the GL library starts its first context.
void ChooseSoftwareRasteriserThreads();
