#pragma once
// What the OpenGL device needs from the os hosts: the SDL window behind a window handle, and
// whether the process runs on the headless host (SDL's offscreen driver, where every frame must
// end with glFinish for its pixels to be complete).

#include "platform/os/win_types.h"

struct SDL_Window;

// The SDL window of a window created by the SDL or headless host; null for any other handle
// (a fake host's window, a foreign window, a destroyed window).
SDL_Window* SdlWindowOf(HWND window);

// True while the headless host is the installed host.
bool HeadlessHostActive();
