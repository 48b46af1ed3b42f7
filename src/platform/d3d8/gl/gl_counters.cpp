/*
 * Holds the single counter set, built on first use.
 */
#include "platform/d3d8/gl/gl_counters.h"

GlCounters& GlBackendCounters() {
  static GlCounters counters;
  return counters;
}
