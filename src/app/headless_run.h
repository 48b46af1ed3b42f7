#pragma once
// The headless run: Saver mode on a virtual clock for a fixed number of frames, offscreen, with
// the frames saved as PNG files and the mixed sound as a WAV file when asked, and one line of
// measurements at the end.

#include <chrono>
#include <memory>

#include "app/program_options.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "platform/os/sdl/sdl_os_host.h"

// The host is the caller's: it outlives the application object, whose members may still call
// the os layer when they go away. The exit status: 0 when frames were drawn and every file
// written.
int RunHeadless(std::unique_ptr<SdlOsHost>& owner, const Options& options, const char* program,
                std::chrono::steady_clock::time_point processStart);

// The device's present observer in a headless run: the frame being presented is the
// (frames + 1)-th; every K-th one and the last are saved. Presents before the first scene frame
// (the loading screen) are kept as DIR/loading_NN.png.
void OnHeadlessPresent(const GlPresentedFrame& frame);
