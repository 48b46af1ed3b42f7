/*
 * Counts X errors in one process-wide handler. With a display known, XSync runs before the count
 * is read or the handlers are swapped, so late errors reach the right trap.
 */
#include "platform/os/sdl/x_error_trap.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

int g_trappedErrors = 0;

int CountError(Display*, XErrorEvent*) {
  ++g_trappedErrors;
  return 0;
}

}  // namespace

XErrorTrap::XErrorTrap(void* display) : display_(display), previous_(nullptr), errorsBefore_(0) {
  // Errors of earlier requests still go to the old handler here.
  if (display_) XSync(static_cast<Display*>(display_), False);
  errorsBefore_ = g_trappedErrors;
  previous_ = reinterpret_cast<void (*)()>(XSetErrorHandler(CountError));
}

XErrorTrap::~XErrorTrap() {
  if (display_) XSync(static_cast<Display*>(display_), False);
  XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_));
}

bool XErrorTrap::Failed() {
  if (display_) XSync(static_cast<Display*>(display_), False);
  return g_trappedErrors != errorsBefore_;
}

void* XDisplayOfSdlWindow(SDL_Window* window) {
  if (!window) return nullptr;
  SDL_SysWMinfo info;
  // SDL checks this version, so it is filled in before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}
