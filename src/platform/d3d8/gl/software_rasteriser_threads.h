#pragma once
// How many rasterising threads Mesa's llvmpipe runs for the saver. It starts one per core (up to
// 16), and every thread costs CPU of its own: each frame's bins are handed out, waited for and
// joined by every thread. Measured on a shared 16-core machine (load average 20 to 37) at half
// render scale, 300 seeded frames,
// CPU and wall milliseconds per frame:
//   threads            2            4            8            16
//   1280x720     33.4 / 19.0  33.7 / 10.8  37.0 / 17.4  39.2 / 18.4
//   1920x1080    74.7 / 42.2  72.7 / 24.2  72.2 / 19.6  78.1 / 22.8
// Four cost no more CPU than two at half the wall time (two leave no room for 30 frames a second
// at 1920x1080), and less than sixteen. So four, or one per core where there are fewer. Only
// llvmpipe reads the variable; a hardware driver ignores it.

constexpr long kSoftwareRasteriserThreads = 4;

// The thread count for a machine with `onlineCores` cores (0 or less: unknown, taken as one).
long SoftwareRasteriserThreads(long onlineCores);

// Sets LP_NUM_THREADS to SoftwareRasteriserThreads(this machine's cores) unless the user has
// set it. Must run before the GL library starts its first context.
void ChooseSoftwareRasteriserThreads();
