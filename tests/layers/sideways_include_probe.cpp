// Built as part of the sound layer: graphics is not a layer sound links, so its headers must not
// be found either.
#include "gfx/overlay.h"

int SidewaysIncludeProbe() { return 0; }
