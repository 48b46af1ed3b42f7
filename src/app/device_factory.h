#pragma once
// The device the saver asks Direct3DCreate8 for: OpenGL, on the display or offscreen, with the
// frame pacing and the render scale the options ask for.

#include "app/program_options.h"
#include "shell/saver_app.h"

// Installs the GL back end as the Direct3D factory, and the frame-rate target and swap probe a
// live run paces with (a headless run is never paced).
void InstallGlDevice(const Options& options, const FrameRateTarget& target, bool headless);
