#pragma once
// While a trap is set, X errors are counted instead of ending the process (Xlib's default
// handler prints the request and exits). The display is an X `Display*`, passed untyped so that
// callers need no X header; a trap may be set before the display is known (a call that opens
// GL can raise errors before the window it makes exists) and be given it later.

struct SDL_Window;

class XErrorTrap {
 public:
  explicit XErrorTrap(void* display);
  // The display whose answers Failed and the end of the trap wait for.
  void Watch(void* display) {
    if (!display_) display_ = display;
  }
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Waits for the server's answers so far; true when an error arrived since the trap was set.
  bool Failed();

 private:
  void* display_;
  void (*previous_)();  // the handler before the trap, put back when it goes
  int errorsBefore_;
};

// The X display an SDL window lives on; null when it is not an X window (offscreen, Wayland).
void* XDisplayOfSdlWindow(SDL_Window* window);
