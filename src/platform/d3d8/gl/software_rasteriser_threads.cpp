/*
 * Bounds the online core count and passes it to llvmpipe through the environment, before any GL
 * context starts.
 */
#include "platform/d3d8/gl/software_rasteriser_threads.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

long SoftwareRasteriserThreads(long onlineCores) {
  // A failed sysconf gives -1, which becomes 1; 16 cores give 4.
  return std::clamp(onlineCores, 1L, kSoftwareRasteriserThreads);
}

void ChooseSoftwareRasteriserThreads() {
  const std::string threads =
      std::to_string(SoftwareRasteriserThreads(sysconf(_SC_NPROCESSORS_ONLN)));
  setenv("LP_NUM_THREADS", threads.c_str(), 0);  // 0: a value the user set stays
}
