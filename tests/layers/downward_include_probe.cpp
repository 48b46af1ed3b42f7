// Built as part of the graphics layer, reaching down to the device, the event log and math: the
// control that shows the probes fail for the direction alone.
#include "log/event_log.h"
#include "math/matrix.h"
#include "platform/d3d8/d3d8.h"

int DownwardIncludeProbe() { return 0; }
